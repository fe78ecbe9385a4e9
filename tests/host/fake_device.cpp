#include "fake_device.h"

#include <utility>

namespace host_intercom::testing {

using std::chrono::milliseconds;

FakeDevice::FakeDevice(Options options) : options_(std::move(options)) {
  if (!options_.mute) queue_char();
}

void FakeDevice::queue_char() {
  out_.insert(out_.end(), options_.noise_before_each_char.begin(),
              options_.noise_before_each_char.end());
  out_.push_back(static_cast<uint8_t>(options_.control_string[index_]));
}

void FakeDevice::feed(std::span<const uint8_t> bytes, Time now) {
  for (uint8_t byte : bytes) {
    if (stopped_) return;
    if (synchronised_) {
      frame_byte(byte);
      continue;
    }
    if (options_.mute || byte != static_cast<uint8_t>(options_.control_string[index_])) continue;
    if (++index_ == options_.control_string.size()) {
      synchronised_ = true;
      if (options_.send_heartbeats) next_heartbeat_ = now;
    } else {
      queue_char();
    }
  }
}

void FakeDevice::frame_byte(uint8_t byte) {
  rx_[rx_fill_++] = byte;
  if (rx_fill_ < kFrameSize) return;
  rx_fill_ = 0;
  const ParsedFrame parsed = parse_frame(rx_);
  if (parsed.error != FrameError::None) {
    stopped_ = true;  // the device's fail-stop
    return;
  }
  received_.push_back({parsed.view.channel, {parsed.view.payload.begin(), parsed.view.payload.end()}});
}

std::vector<uint8_t> FakeDevice::take_output(bool host_rts_asserted, Time now) {
  tick(host_rts_asserted, now);
  if (stopped_ || !host_rts_asserted) return {};
  blocked_since_.reset();
  return std::exchange(out_, {});
}

void FakeDevice::tick(bool host_rts_asserted, Time now) {
  if (stopped_) return;
  if (next_heartbeat_ && now >= *next_heartbeat_) {
    send_frame(kMetaChannel, heartbeat_payload());
    *next_heartbeat_ += milliseconds(5000);
  }
  if (!out_.empty() && !host_rts_asserted) {
    if (!blocked_since_) blocked_since_ = now;
    if (now - *blocked_since_ >= milliseconds(1000)) {
      stopped_ = true;
      out_.clear();
    }
  }
}

void FakeDevice::send_frame(uint8_t channel, std::span<const uint8_t> payload) {
  Frame frame{};
  build_frame(frame, channel, payload);
  out_.insert(out_.end(), frame.begin(), frame.end());
}

void FakeDevice::send_raw(std::span<const uint8_t> bytes) {
  out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void FakeDevice::announce(uint8_t channel) { send_frame(kMetaChannel, channel_ready_payload(channel)); }

void Wire::drain() {
  while (std::optional<Event> e = host.poll_event()) events.push_back(std::move(*e));
}

void Wire::run_for(milliseconds span) {
  const Time end = now + span;
  std::vector<uint8_t> buffer(4 * kFrameSize);
  while (now < end) {
    host.tick(now);
    host.set_device_rts(!device.stopped(), now);
    for (size_t n; (n = host.take_output(buffer, now)) != 0;) {
      device.feed(std::span(buffer.data(), n), now);
    }
    std::vector<uint8_t> from_device = device.take_output(host.rts_asserted(), now);
    if (!from_device.empty()) host.feed(from_device, now);
    drain();
    now += milliseconds(1);
  }
}

bool Wire::run_until_synchronised(milliseconds limit) {
  const Time end = now + limit;
  while (now < end && host.state() == LinkState::Handshaking) run_for(milliseconds(1));
  return host.state() == LinkState::Synchronised;
}

}  // namespace host_intercom::testing
