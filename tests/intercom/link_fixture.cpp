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

namespace link_test {
namespace {

using host_intercom::Engine;
using host_intercom::Event;
using host_intercom::Time;
using vchip::siwx917::Chip;
using vchip::siwx917::CoreLink;
using vchip::siwx917::UartLine;

// The host behind USART0's outside port: device bytes and RTS go into the
// engine as they happen; after every engine call its RTS drives the
// device's CTS and its output is queued on the line, which starts each byte
// only while the device's RTS lets it.
class HostDriver {
 public:
  HostDriver(UartLine &line, CoreLink &core, const HostOptions &options)
      : line_(line), core_(core), options_(options), engine_(config(options)) {
    line_.set_peer_flow_control(true);
    if (!options_.attached) {
      line_.set_cts(false);
      return;
    }
    for (uint8_t channel : options_.announce) engine_.announce(channel);
    line_.set_tx_sink([this](uint8_t byte) { device_byte(byte); });
    line_.set_rts_listener([this](bool asserted) {
      engine_.set_device_rts(asserted, now());
      sync();
    });
    engine_.set_device_rts(line_.rts(), Time{0});
    sync();
    core_.schedule_at(0, [this] {
      engine_.start(now());
      sync();
    });
  }
  ~HostDriver() {
    line_.set_tx_sink(nullptr);
    line_.set_rts_listener(nullptr);
    if (deadline_event_ != CoreLink::kNoEvent) core_.cancel(deadline_event_);
  }

  void act(const std::function<void(Engine &, Time)> &action) {
    action(engine_, now());
    sync();
  }
  const Engine &engine() const { return engine_; }
  std::vector<std::pair<Time, Event>> events;

 private:
  static host_intercom::EngineConfig config(const HostOptions &options) {
    host_intercom::EngineConfig config;
    config.control_string =
        options.control_string.empty() ? version_get_githash(version_get()) : options.control_string;
    config.variant = options.variant;
    return config;
  }
  Time now() const { return Time{static_cast<int64_t>(core_.now_ns() / 1000)}; }

  void device_byte(uint8_t byte) {
    if (options_.noise_before_each_char && engine_.state() == host_intercom::LinkState::Handshaking) {
      engine_.inject_stray_byte(*options_.noise_before_each_char);
    }
    const uint8_t bytes[1] = {byte};
    engine_.feed(bytes, now());
    sync();
  }

  void sync() {
    line_.set_cts(engine_.rts_asserted());
    uint8_t buffer[2048];
    for (size_t n; (n = engine_.take_output(buffer, now())) != 0;) line_.peer_send(buffer, n);
    while (auto event = engine_.poll_event()) events.emplace_back(now(), std::move(*event));
    schedule_deadline();
  }

  void schedule_deadline() {
    const std::optional<Time> deadline = engine_.next_deadline();
    const uint64_t at = deadline ? static_cast<uint64_t>(deadline->count()) * 1000 : 0;
    if (deadline_event_ != CoreLink::kNoEvent) {
      if (deadline && at == deadline_at_) return;
      core_.cancel(deadline_event_);
      deadline_event_ = CoreLink::kNoEvent;
    }
    if (!deadline) return;
    deadline_at_ = at;
    deadline_event_ = core_.schedule_at(at, [this] {
      deadline_event_ = CoreLink::kNoEvent;
      engine_.tick(now());
      sync();
    });
  }

  UartLine &line_;
  CoreLink &core_;
  HostOptions options_;
  Engine engine_;
  CoreLink::EventId deadline_event_ = CoreLink::kNoEvent;
  uint64_t deadline_at_ = 0;
};

struct RunState {
  std::function<void()> body;
  HostOptions host_options;
  Outcome outcome;
  std::unique_ptr<vchip::siwx917::VirtualChip> chip;
  std::unique_ptr<HostDriver> host;
};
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
  options.trace = false;
  options.setup = [&s] {
    s.chip = std::make_unique<vchip::siwx917::VirtualChip>(1);
    s.host = std::make_unique<HostDriver>(s.chip->chip().uart_line(Chip::kUsart0), s.chip->link(), s.host_options);
  };
  options.main = boot;
  s.outcome.result = device_test::run(options);
  s.outcome.events = std::move(s.host->events);
  s.host.reset();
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
void set_cts(bool asserted) { state->chip->chip().uart_line(Chip::kUsart0).set_cts(asserted); }

bool device_rts() { return state->chip->chip().uart_line(Chip::kUsart0).rts(); }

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

std::vector<std::vector<uint8_t>> frames_on(const Outcome &outcome, uint8_t channel) {
  std::vector<std::vector<uint8_t>> frames;
  for (const auto &[at, event] : outcome.events) {
    if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
      if (frame->channel == channel) frames.push_back(frame->payload);
    }
  }
  return frames;
}

size_t find(const std::string &text, const std::string &needle, size_t from) { return text.find(needle, from); }

}  // namespace link_test
