/*
 * Runs a test body as a firmware task on a fresh virtual chip, with a host engine at the other end
 * of USART0. run() keeps a RunState on its stack and points the file's one state pointer at it;
 * its setup step builds the chip, board, light recorder and host, and boot() starts the kernel
 * with the body's task. What a body calls to reach the host or chip goes through that pointer, so
 * it works only while run() is active, one run at a time. Afterwards run() gathers the results
 * into the Outcome.
 */
#include "link_fixture.h"

#include <memory>

#include "FreeRTOS.h"
#include "task.h"
#include "vchip_siwx917/virtual_chip.h"
#include "version/version.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"
#include "vuno_hal/init.h"
#include "world/board_control.h"
#include "world_hostlink/host_line.h"

namespace link_test {
namespace {

using host_intercom::Engine;
using host_intercom::Event;
using host_intercom::Time;
using vchip::siwx917::Chip;
using vchip::siwx917::CoreLink;
using vchip::siwx917::UartLine;

// The host behind USART0's outside port: the host side's engine on the
// world's USART0 line, which paces the bytes and carries the modem lines.
// Optionally a noise byte goes out ahead of every handshake character.
class HostDriver final : public host_intercom::VirtualTimeHost {
 public:
  // The engine's callback appends to events, which is declared before the engine and so exists
  // before it. The announcements and stray bytes are given to the engine before the line is made,
  // so they are in place when bytes can first flow.
  HostDriver(UartLine &line, CoreLink &core, const HostOptions &options)
      : options_(options),
        engine_(config(options)),
        host_(engine_, [this](const Event &event, Time at) { events.emplace_back(at, event); }) {
    if (!options_.attached) return;  // nothing drives the device's CTS pad
    for (uint8_t channel : options_.announce) engine_.announce(channel);
    for (size_t i = 0; i < options_.noise_before_sync; ++i) engine_.inject_stray_byte('U');
    line_ = std::make_unique<world::hostlink::HostLine>(line, core, *this, options.baud);
    if (options.hear_runs_at_once) line_->hear_runs_at_once();
  }

  // Does nothing without an attached host. host_changed() follows the action so that the line
  // takes up what it changed, such as new bytes to send or the host's RTS.
  void act(const std::function<void(Engine &, Time)> &action) {
    if (!line_) return;
    action(engine_, line_->host_now());
    line_->host_changed();
  }
  const Engine &engine() const { return engine_; }
  uint64_t bytes_to_device() const { return line_ ? line_->bytes_to_device() : 0; }
  std::vector<std::pair<Time, Event>> events;

  // The stray byte is queued before the host handles the input, so it goes ahead of the handshake
  // character sent in answer. Outside the handshake, input passes through with nothing added.
  void receive(std::span<const uint8_t> bytes, Time now) override {
    if (options_.noise_before_each_char && engine_.state() == host_intercom::LinkState::Handshaking) {
      engine_.inject_stray_byte(*options_.noise_before_each_char);
    }
    host_.receive(bytes, now);
  }
  void device_rts_changed(bool asserted, Time now) override { host_.device_rts_changed(asserted, now); }
  void advance(Time now) override { host_.advance(now); }
  size_t transmit(std::span<uint8_t> out, Time now) override { return host_.transmit(out, now); }
  bool rts_asserted() const override { return host_.rts_asserted(); }
  std::optional<Time> next_wakeup() const override { return host_.next_wakeup(); }
  // Noise is added once per receive() call, so with noise on the input must come byte by byte,
  // which the 1 asks for.
  size_t quiet_input() const override { return options_.noise_before_each_char ? 1 : host_.quiet_input(); }

 private:
  static host_intercom::EngineConfig config(const HostOptions &options) {
    host_intercom::EngineConfig config;
    config.control_string =
        options.control_string.empty() ? version_get_githash(version_get()) : options.control_string;
    config.variant = options.variant;
    return config;
  }

  HostOptions options_;
  Engine engine_;
  host_intercom::EngineVirtualHost host_;
  std::unique_ptr<world::hostlink::HostLine> line_;
};

struct RunState {
  std::function<void()> body;
  HostOptions host_options;
  Outcome outcome;
  std::unique_ptr<vchip::siwx917::VirtualChip> chip;
  std::unique_ptr<world::BoardControl> board;
  std::unique_ptr<world::LightRecorder> light;
  std::unique_ptr<HostDriver> host;
};
// Null outside run(), so whatever reads it belongs inside a run.
RunState *state = nullptr;

StaticTask_t body_tcb;
StackType_t body_stack[4096];

void capture(const uint8_t *data, size_t size, void *) {
  state->outcome.log.append(reinterpret_cast<const char *>(data), size);
}

void body_task(void *) {
  vuno_hal_init();
  state->body();
  device_test::finish();
  // A FreeRTOS task must not return from its function, so it parks here should finish() come back.
  vTaskSuspend(nullptr);
}

void boot() {
  vuno_crash_install_kernel_assert_hook();
  vuno_thread_init();
  vuno_log_init();
  vuno_log_set_level(VunoLogLevelDebug);
  vuno_log_add_handler({capture, nullptr});
  vuno_record_init();
  vuno_hal_init_early();
  // The depth counts stack words, not bytes, hence the division: 4096. The buffers are static
  // because the task lives on them.
  xTaskCreateStatic(body_task, "TestMain", sizeof body_stack / sizeof body_stack[0], nullptr, 16, body_stack,
                    &body_tcb);
  vTaskStartScheduler();
}

}  // namespace

Outcome run(const std::function<void()> &body, const HostOptions &host) {
  RunState s;
  s.body = body;
  s.host_options = host;
  state = &s;
  device_test::Options options;
  options.trace = host.trace;
  options.setup = [&s] {
    s.chip = std::make_unique<vchip::siwx917::VirtualChip>(1);
    s.board = std::make_unique<world::BoardControl>(s.chip->chip());
    s.light = std::make_unique<world::LightRecorder>(*s.board);
    s.host = std::make_unique<HostDriver>(s.chip->chip().uart_line(Chip::kUsart0), s.chip->link(), s.host_options);
  };
  options.main = boot;
  s.outcome.result = device_test::run(options);
  s.outcome.events = std::move(s.host->events);
  s.outcome.bytes_to_device = s.host->bytes_to_device();
  s.outcome.light = s.light->samples();
  // Taken down in reverse order of building, since each part refers to one made before it. The
  // events and light samples had to be taken out above, while their owners still lived.
  s.host.reset();
  s.light.reset();
  s.board.reset();
  s.chip.reset();
  state = nullptr;
  return s.outcome;
}

Intercom *start_link() {
  VunoThread *thread = vuno_thread_alloc_service("IntercomSrv", 2048, intercom_srv, nullptr);
  vuno_thread_set_appid(thread, "intercom");
  vuno_thread_start(thread);
  return static_cast<Intercom *>(vuno_record_open("intercom"));
}

void act(const std::function<void(Engine &, Time)> &action) { state->host->act(action); }
const Engine &engine() { return state->host->engine(); }
const std::vector<std::pair<Time, Event>> &events() { return state->host->events; }
vchip::siwx917::Chip &chip() { return state->chip->chip(); }
const world::LightRecorder &light() { return *state->light; }
const std::string &log() { return state->outcome.log; }
// An index or reference into events() that the body has kept no longer fits after this.
void forget_history() {
  state->outcome.log.clear();
  state->host->events.clear();
  state->light->forget_history();
}
void set_cts(bool asserted) { state->chip->chip().uart_line(Chip::kUsart0).set_cts(asserted); }

bool device_rts() { return state->chip->chip().uart_line(Chip::kUsart0).rts(); }

// The status is read before each delay, so a settled link costs no tick. At the limit the answer
// is still Unknown, which callers must tell from a settled status.
IntercomStatus wait_until_settled(Intercom *intercom, uint32_t limit_ms) {
  for (uint32_t waited = 0; status(intercom) == IntercomStatusUnknown && waited < limit_ms; ++waited) vTaskDelay(1);
  return status(intercom);
}

IntercomStatus status(Intercom *intercom) {
  IntercomStatus value;
  vuno_state_get(intercom_get_state(intercom), &value);
  return value;
}

size_t heap_free() { return memmgr_get_free_heap(); }

// Keeps the order of arrival; a frame without payload counts as an empty entry, so the size of the
// result is the number of frames.
std::vector<std::vector<uint8_t>> frames_on(const Outcome &outcome, uint8_t channel) {
  std::vector<std::vector<uint8_t>> frames;
  for (const auto &[at, event] : outcome.events) {
    if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
      if (frame->channel == channel) frames.push_back(frame->payload);
    }
  }
  return frames;
}

std::string firmware_git_hash() { return version_get_githash(version_get()); }

size_t find(const std::string &text, const std::string &needle, size_t from) { return text.find(needle, from); }

}  // namespace link_test
