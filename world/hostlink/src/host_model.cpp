/*
 * Runs the in-world host's intercom engine on the device's UART and turns its events into report
 * lines and follow-up sends. HostLine feeds device bytes to host_, whose event sink is on_event();
 * that offers each event to the optional Wi-Fi, BLE and Matter parts before reporting it. A send
 * caused by an event is scheduled at the current simulated time, so it runs after the hand-out,
 * and goes through act(), which also gets the resulting bytes moving on the line.
 */
#include "world_hostlink/host_model.h"

#include <cstdio>
#include <utility>

#include "host_intercom/clients/ble.h"
#include "host_intercom/clients/input.h"
#include "host_intercom/clients/matter.h"
#include "host_intercom/clients/sl_info.h"
#include "host_intercom/clients/status_lights.h"

namespace world::hostlink {
namespace {

using namespace host_intercom;

EngineConfig engine_config(const HostModelOptions &options) {
  EngineConfig config;
  config.control_string = options.control_string.empty() ? build_git_hash() : options.control_string;
  config.variant = options.variant;
  return config;
}

// Shows at most 16 bytes: 17 bytes give 16 hex pairs and " ...". buf is exactly large enough for a
// space, two digits and the terminator.
std::string hex_head(const std::vector<uint8_t> &bytes) {
  constexpr size_t kShown = 16;
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    out += buf;
  }
  if (bytes.size() > kShown) out += " ...";
  return out;
}

const char *fail_text(FailReason reason) {
  switch (reason) {
    case FailReason::NoDevice: return "no device";
    case FailReason::HandshakeTimeout: return "handshake timed out";
    case FailReason::HandshakeMismatch: return "handshake mismatch, possible version mismatch";
    case FailReason::CorruptFrame: return "corrupt frame from the device";
    case FailReason::HeartbeatLost: return "device stopped (heartbeat lost)";
  }
  return "unknown failure";
}

const char *reject_text(RejectReason reason) {
  switch (reason) {
    case RejectReason::ChannelOutOfRange: return "channel out of range";
    case RejectReason::MetaWrongSize: return "meta frame of wrong size";
    case RejectReason::MetaUnknownType: return "meta frame of unknown type";
    case RejectReason::MetaChannelOutOfRange: return "ChannelReady for a channel out of range";
    case RejectReason::RecordSizeMismatch: return "frame does not fit the record size";
  }
  return "unknown reason";
}

// Cuts the text at 159 characters, so callers append parts of variable length, such as the hex
// bytes, outside it.
std::string format(const char *fmt, auto... args) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace

// The order matters: the typed decoders come before the raw FrameReceived and RecordReceived
// cases, which would otherwise claim their payloads and show them as hex. An event with no case
// here gives an empty string, which on_event() does not report.
std::string describe(const Event &e) {
  if (std::holds_alternative<event::Synchronised>(e)) return "synchronised";
  if (const auto *a = std::get_if<event::ChannelAnnounced>(&e)) {
    return "device ready: " + std::string(channel_name(a->channel));
  }
  if (const auto input = input::from_event(e)) return "input: " + input::describe(*input);
  if (const auto info = sl_info::from_event(e)) return "info: " + sl_info::describe(*info);
  if (const auto frame = ble::from_event(e)) return "ble: " + ble::describe(*frame);
  if (const auto message = matter::from_event(e)) return "matter: " + matter::describe(*message);
  if (const auto *f = std::get_if<event::FrameReceived>(&e)) {
    return format("frame ch %u (%zu bytes): ", f->channel, f->payload.size()) + hex_head(f->payload);
  }
  if (const auto *r = std::get_if<event::RecordReceived>(&e)) {
    return format("record ch %u (%zu bytes): ", r->channel, r->record.size()) + hex_head(r->record);
  }
  if (const auto *j = std::get_if<event::FrameRejected>(&e)) {
    return format("dropped frame ch %u (%u bytes): %s", j->channel, j->size, reject_text(j->reason));
  }
  if (std::holds_alternative<event::HeartbeatSeen>(e)) return "heartbeat";
  if (std::holds_alternative<event::HeartbeatMissed>(e)) return "heartbeat missed";
  if (const auto *l = std::get_if<event::LinkFailed>(&e)) {
    return std::string("link failed: ") + fail_text(l->reason) + " (" + l->detail + ")" +
           (l->after_injected_fault ? " after an injected fault" : "");
  }
  return "";
}

// The initialisers read options_ because the parameter has been moved from, so options_ must stay
// declared before the members that use it.
HostModel::HostModel(vchip::siwx917::UartLine &line, vchip::siwx917::CoreLink &core, HostModelOptions options)
    : options_(std::move(options)),
      core_(core),
      engine_(engine_config(options_)),
      wifi_(options_.wifi.enabled ? std::make_unique<HostWifi>(engine_, options_.wifi,
                                                                [this](std::function<void(Engine &)> action) {
                                                                  // Not from inside the engine's event hand-out.
                                                                  core_.schedule_at(core_.now_ns(), [this, action] {
                                                                    act([&](Engine &engine, Time) { action(engine); });
                                                                  });
                                                                })
                                  : nullptr),
      host_(engine_, [this](const Event &e, Time at) { on_event(e, at); }),
      line_(line, core, host_, options_.baud) {
  // HostLine's constructor only schedules its start, so these announcements are in the engine
  // before the host is first advanced.
  for (uint8_t channel : options_.announce) engine_.announce(channel);
  if (options_.hear_runs_at_once) line_.hear_runs_at_once();
}

// Runs an action on the engine at one fixed time, synchronously, so callers may capture locals by
// reference. The advance can call on_event(), which is why event handlers schedule act() instead
// of calling it.
void HostModel::act(const std::function<void(Engine &, Time)> &action) {
  const Time now = line_.host_now();
  action(engine_, now);
  host_.advance(now);  // hands the events the action raised to the sink
  // Fetches bytes the action queued into the UART and renews the wake-up; without it they would
  // wait for the line's next event.
  line_.host_changed();
}

void HostModel::on_event(const Event &e, Time at) {
  if (options_.events) options_.events(e, at);
  const auto *announced = std::get_if<event::ChannelAnnounced>(&e);
  if (announced && announced->channel == status_lights::kChannel && !options_.light_at_sync.empty() &&
      !light_sent_) {
    // Set when the send is scheduled, not when it runs, so a repeated announcement cannot queue a
    // second one.
    light_sent_ = true;
    // Not from inside the engine's event hand-out: at the next instant.
    core_.schedule_at(core_.now_ns(), [this] {
      act([this](Engine &engine, Time) { engine.send(status_lights::kChannel, options_.light_at_sync); });
    });
  }
  std::string wifi_line;
  // A claimed event ends here even with an empty line, so a frame given to the sink is not
  // reported again as a raw channel frame. Announcements are not claimed and continue below.
  if (wifi_ && wifi_->on_event(e, &wifi_line)) {
    if (options_.report && !wifi_line.empty()) options_.report(at, wifi_line);
    return;
  }
  if (options_.ble_values) on_ble_event(e);
  if (announced && announced->channel == matter::kChannel && options_.matter && !matter_initialised_) {
    matter_initialised_ = true;
    const std::optional<matter::Frame> frame = matter::initialization(
        options_.matter->hardware_version, options_.matter->hardware_version_text, options_.matter->declaration);
    // Not from inside the engine's event hand-out: at the next instant.
    if (frame) {
      // The frame is captured by value because the call runs after this function has returned.
      core_.schedule_at(core_.now_ns(), [this, frame] {
        act([&frame](Engine &engine, Time) { engine.send(matter::kChannel, *frame); });
      });
    }
  }
  if (!options_.report) return;
  if (std::holds_alternative<event::HeartbeatSeen>(e) && !options_.report_heartbeats) return;
  std::string text = describe(e);
  if (!text.empty() && !std::holds_alternative<event::RtsChanged>(e)) options_.report(at, text);
}

// Acts at once, so it must not be called from an event handler. False without Wi-Fi or when the
// link refuses the frame.
bool HostModel::send_ethernet(std::span<const uint8_t> frame) {
  bool sent = false;
  if (wifi_) act([&](Engine &, Time) { sent = wifi_->send_frame(frame); });
  return sent;
}

bool HostModel::commission_matter() {
  bool sent = false;
  act([&sent](Engine &engine, Time) { sent = matter::Client(engine).send(matter::commission()); });
  return sent;
}

// Copies the frames for the later call and sends them in one action, so they enter the engine in
// order before the line is pumped.
void HostModel::send_ble(const std::vector<ble::Frame> &frames) {
  if (frames.empty()) return;
  // Not from inside the engine's event hand-out: at the next instant.
  core_.schedule_at(core_.now_ns(), [this, frames] {
    act([&frames](Engine &engine, Time) {
      for (const ble::Frame &frame : frames) engine.send(ble::kChannel, ble::encode(frame));
    });
  });
}

// Needs options_.ble_values to be set, which on_event() checks. The first announcement of the BLE
// channel creates the state and sends its opening frames; a later one keeps that state. Device
// frames before it get no answer.
void HostModel::on_ble_event(const Event &e) {
  const auto *announced = std::get_if<event::ChannelAnnounced>(&e);
  if (announced && announced->channel == ble::kChannel && !ble_) {
    ble_.emplace(*options_.ble_values);
    send_ble(ble_->start());
    return;
  }
  if (!ble_) return;
  if (const auto frame = ble::from_event(e)) send_ble(ble_->on_device_frame(*frame).send);
}

// Takes the same USART0 line as attach_socket_endpoint(), and each installs its own sinks there
// through HostLine.
std::unique_ptr<HostModel> attach_host_model(vchip::siwx917::VirtualChip &chip, HostModelOptions options) {
  return std::make_unique<HostModel>(chip.chip().uart_line(vchip::siwx917::Chip::kUsart0), chip.link(),
                                     std::move(options));
}

}  // namespace world::hostlink
