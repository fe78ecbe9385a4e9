// Channel 4, the command line: the input is a sequence of host frames (see
// frame_stream.h), each sent on channel 4 as one message to the running
// command-line service: Spawn, Data with key strokes, Disconnect and
// malformed ones, through the service into the shell's line editor, its
// escape-sequence parser, completions, history and the commands with their
// argument readers.
//
// The registry is the global one less "crash", which stops the system on
// purpose; the network hook runs, as "netstat" waits for the stack. After
// each input the host disconnects: the shell and any command it runs
// ("top", "log", the tools' nested shells) must end and give back their
// memory, and a new shell must then answer with its prompt.
#include <cstring>
#include <string>
#include <variant>

#include "FreeRTOS.h"
#include "cli/registry.h"
#include "cli_commands.h"
#include "cli_intercom.h"
#include "firmware_applications/command_table.h"
#include "frame_stream.h"
#include "fuzz_device.h"
#include "fuzz_services.h"
#include "network.h"
#include "task.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

constexpr uint8_t kChannel = IntercomChannelIdCli;
constexpr uint8_t kSpawn = 0x00;
constexpr uint8_t kDisconnect = 0x40;
constexpr uint32_t kEndLimitMs = 3000;

size_t heap_idle = 0;
size_t events_seen = 0;
std::string output;

bool try_send(const std::vector<uint8_t> &message) {
  bool sent = false;
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { sent = engine.send(kChannel, message); });
  return sent;
}

void send(const std::vector<uint8_t> &message) {
  if (!try_send(message)) fuzz_device::fault("the engine refused a message on channel 4");
}

// The terminal bytes the device sent since the last call.
void pump() {
  const auto &events = link_test::events();
  if (events.size() < events_seen) events_seen = 0;  // the history was forgotten
  for (; events_seen < events.size(); ++events_seen) {
    const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&events[events_seen].second);
    if (frame == nullptr || frame->channel != kChannel || frame->payload.size() < 2) continue;
    output.append(frame->payload.begin() + 1, frame->payload.end());
  }
}

bool wait_for(const std::function<bool()> &done, uint32_t limit_ms) {
  for (uint32_t waited = 0; waited < limit_ms; ++waited) {
    pump();
    if (done()) return true;
    vTaskDelay(1);
  }
  pump();
  return done();
}

// Opens a shell, waits for its prompt and closes it again.
void probe_shell() {
  output.clear();
  send({kSpawn});
  if (!wait_for([] { return output.find("917>: ") != std::string::npos; }, kEndLimitMs)) {
    fuzz_device::fault("a new shell did not show its prompt");
  }
  send({kDisconnect});
  if (!wait_for([] { return link_test::heap_free() == heap_idle; }, kEndLimitMs)) {
    fuzz_device::fault("the probe's shell did not end");
  }
}

void setup() {
  services_test::start_hook(network_on_system_start, 512);
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command(registry, "device_info", CliCommandFlagParallelSafe, cli_command_device_info, nullptr);
  for (size_t i = 0; i < TAVORIN_CLI_COMMANDS_COUNT; i++) {
    const TavorinInternalCommandApplication &row = TAVORIN_CLI_COMMANDS[i];
    if (strcmp(row.name, "crash") == 0) continue;
    cli_registry_add_command_ex(registry, row.name, row.flags, row.callback, nullptr, row.stack_size);
  }
  vuno_record_create("cli", registry);
  VunoThread *service = vuno_thread_alloc_service("CliIntercomSrv", 2048, cli_intercom_srv, nullptr);
  vuno_thread_set_appid(service, "cli_intercom");
  vuno_thread_start(service);
  (void)vuno_record_open("cli_intercom");
  for (int waited = 0; !link_test::engine().device_announced(kChannel) && waited < 1000; waited++) vTaskDelay(1);
  if (!link_test::engine().device_announced(kChannel)) fuzz_device::fault("channel 4 was not announced");
  // What the first shell makes once (log buffers, records) stays.
  heap_idle = link_test::heap_free();
  send({kSpawn});
  send({static_cast<uint8_t>(0x80 | 5), 'e', 'x', 'i', 't', '\r'});
  vTaskDelay(pdMS_TO_TICKS(200));
  heap_idle = link_test::heap_free();
  probe_shell();
}

void one_input(const uint8_t *data, size_t size) {
  for (const fuzz_device::HostFrame &frame : fuzz_device::cut_frames(data, size, 16)) {
    (void)try_send(frame.payload);  // the engine may refuse what no frame can hold
    vTaskDelay(pdMS_TO_TICKS(2));
  }
  vTaskDelay(pdMS_TO_TICKS(20));  // let the last keys reach a command
  send({kDisconnect});
  if (!wait_for([] { return link_test::heap_free() == heap_idle; }, kEndLimitMs)) {
    fuzz_device::fault("the shell did not end after the host's Disconnect");
  }
  probe_shell();
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  // The services' fixture: "device_info" waits for the record "wifi" and
  // asks the running network processor.
  services_test::Setup setup;
  setup.announce = {kChannel};
  target.run = fuzz_device::on_services(setup);
  return fuzz_device::main(argc, argv, target);
}
