/*
 * Runs the host's end of the link as a state machine that does no I/O and reads no clock: callers
 * hand in received bytes and the time, and collect output bytes and events. start leads from Idle
 * to Handshaking, the last matching character of the control string to Synchronised, and fail to
 * Failed, which no method here leaves. feed cuts the input into frames, which go to the record
 * assembler or, on the meta channel, to receive_meta. Outgoing bytes wait in tx_ until take_output
 * copies them, and events wait until poll_event.
 */
#include "host_intercom/engine.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace host_intercom {
namespace {

// Bytes already sent stay at the front of tx_ until this many have gathered, because erasing them
// moves everything behind them.
constexpr size_t kCompactAt = 64 * 1024;

std::string hex16(uint16_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s = "0x0000";
  // Fills from the right: for 0x1A2B the first pass puts 'B' at index 5, the last '1' at index 2.
  for (int i = 0; i < 4; ++i) s[5 - i] = kDigits[(v >> (4 * i)) & 0xF];
  return s;
}

}  // namespace

Engine::Engine(EngineConfig config) : config_(std::move(config)) {
  // start and handshake_byte read a character of this string without checking its length.
  if (config_.control_string.empty()) {
    throw std::invalid_argument("the handshake needs a non-empty control string");
  }
}

void Engine::start(Time now) {
  if (state_ != LinkState::Idle) return;
  started_at_ = now;
  state_ = LinkState::Handshaking;
  set_rts(!rts_held_off_);
  // In the symmetric variant the host sends its first character unprompted. hs_char_queued_
  // records that, so handshake_byte does not queue it again when the device's copy arrives.
  if (config_.variant == HandshakeVariant::Symmetric) {
    queue_bytes(std::span(reinterpret_cast<const uint8_t*>(config_.control_string.data()), 1));
    hs_char_queued_ = true;
  }
}

void Engine::feed(std::span<const uint8_t> bytes, Time now) {
  // Deadlines come first, so a heartbeat that arrives too late cannot revive an expired link.
  run_deadlines(now);
  size_t i = 0;
  while (i < bytes.size() && state_ == LinkState::Handshaking) handshake_byte(bytes[i++], now);

  // Bytes behind the last handshake character in the same call are already frame data. The loop
  // also ends when a frame makes the link fail.
  while (i < bytes.size() && state_ == LinkState::Synchronised) {
    // Only with no partial frame held; otherwise these bytes belong to the frame in rx_frame_.
    if (rx_fill_ == 0 && bytes.size() - i >= kFrameSize) {
      // A whole frame in the input: check it where it lies.
      receive_frame(bytes.subspan(i).first<kFrameSize>(), now);
      i += kFrameSize;
      continue;
    }
    const size_t take = std::min(kFrameSize - rx_fill_, bytes.size() - i);
    std::memcpy(rx_frame_.data() + rx_fill_, bytes.data() + i, take);
    rx_fill_ += take;
    i += take;
    if (rx_fill_ == kFrameSize) {
      rx_fill_ = 0;
      receive_frame(rx_frame_, now);
    }
  }
  // Whatever is left was not consumed because the link is Idle or Failed.
  stats_.bytes_ignored += bytes.size() - i;
}

// The number of further input bytes up to the next point where feed can act on them. With 10 bytes
// of a frame held that is kFrameSize - 10; in the handshake every byte counts.
size_t Engine::quiet_input() const {
  switch (state_) {
    case LinkState::Synchronised: return kFrameSize - rx_fill_;
    case LinkState::Failed: return SIZE_MAX;  // everything is ignored
    default: return 1;
  }
}

void Engine::set_device_rts(bool asserted, Time now) {
  run_deadlines(now);
  device_rts_ = asserted;
}

void Engine::tick(Time now) { run_deadlines(now); }

std::optional<Time> Engine::next_deadline() const {
  switch (state_) {
    case LinkState::Handshaking:
      // Once the handshake timer runs, it replaces the wait for a device, in the same order as in
      // run_deadlines.
      if (hs_started_at_) return *hs_started_at_ + config_.handshake_timeout;
      if (config_.device_wait_timeout) return started_at_ + *config_.device_wait_timeout;
      return std::nullopt;
    case LinkState::Synchronised:
      return last_heartbeat_ + config_.heartbeat_timeout;
    default:
      return std::nullopt;
  }
}

size_t Engine::take_output(std::span<uint8_t> out, Time now) {
  run_deadlines(now);
  // While transmitting is not allowed the bytes stay queued for a later call.
  if (state_ == LinkState::Failed || !can_transmit()) return 0;
  const size_t n = std::min(out.size(), output_pending());
  if (n == 0) return 0;
  std::memcpy(out.data(), tx_.data() + tx_head_, n);
  tx_head_ += n;
  if (tx_head_ == tx_.size()) {
    tx_.clear();
    tx_head_ = 0;
  } else if (tx_head_ >= kCompactAt) {
    tx_.erase(tx_.begin(), tx_.begin() + static_cast<std::ptrdiff_t>(tx_head_));
    tx_head_ = 0;
  }
  // The timer starts when handshake bytes are really taken, so time spent waiting for permission
  // to transmit does not count against it.
  if (state_ == LinkState::Handshaking) begin_handshake_timer(now);
  return n;
}

std::optional<Event> Engine::poll_event() {
  if (events_head_ == events_.size()) return std::nullopt;
  Event e = std::move(events_[events_head_++]);
  // The storage is emptied only when the last event has been read; until then the head index moves
  // on.
  if (events_head_ == events_.size()) {
    events_.clear();
    events_head_ = 0;
  }
  return e;
}

// Before synchronisation the channel is only noted, and become_synchronised sends the
// announcement. On a failed link the call does nothing, but a channel out of range throws in every
// state.
void Engine::announce(uint8_t channel) {
  if (channel >= kChannelCount) throw std::out_of_range("channel id above 10");
  if (state_ == LinkState::Synchronised) {
    Frame frame{};
    build_frame(frame, kMetaChannel, channel_ready_payload(channel));
    queue_frame(frame);
  } else if (state_ != LinkState::Failed) {
    pending_announcements_.push_back(channel);
  }
}

bool Engine::send(uint8_t channel, std::span<const uint8_t> data) {
  // False means that nothing was queued: the link is not synchronised, the channel is out of range
  // or the device has not announced it.
  if (state_ != LinkState::Synchronised || channel >= kChannelCount || !device_ready_[channel]) {
    return false;
  }
  // split_into_frames returns no frames for empty data, so an empty payload gets its frame here.
  if (data.empty()) {
    Frame frame{};
    build_frame(frame, channel, data);
    queue_frame(frame);
    return true;
  }
  for (const Frame& frame : split_into_frames(channel, data)) queue_frame(frame);
  return true;
}

void Engine::send_heartbeat() {
  if (state_ != LinkState::Synchronised) return;
  Frame frame{};
  build_frame(frame, kMetaChannel, heartbeat_payload());
  queue_frame(frame);
}

bool Engine::device_announced(uint8_t channel) const {
  return channel < kChannelCount && device_ready_[channel];
}

void Engine::inject_bad_check(uint8_t channel, std::span<const uint8_t> payload) {
  if (state_ == LinkState::Failed) return;
  Frame frame{};
  build_frame(frame, channel, payload);
  // Flipping one bit of the stored check guarantees that it differs from the computed one.
  frame[kCheckOffset] ^= 0x01;
  queue_frame(frame);
  // fail copies this flag into LinkFailed, so a reader of the event can tell that a fault had been
  // injected.
  fault_injected_ = true;
}

void Engine::inject_stray_byte(uint8_t value) {
  if (state_ == LinkState::Failed) return;
  queue_bytes(std::span(&value, 1));
  if (state_ == LinkState::Synchronised) fault_injected_ = true;
}

// Neither the channel's range nor the device's announcement is checked, and fault_injected_ is
// left as it is.
void Engine::inject_frame(uint8_t raw_channel, std::span<const uint8_t> payload) {
  if (state_ == LinkState::Failed) return;
  Frame frame{};
  build_frame(frame, raw_channel, payload);
  queue_frame(frame);
}

void Engine::hold_rts_off(bool held, Time now) {
  run_deadlines(now);
  rts_held_off_ = held;
  if (held) fault_injected_ = true;
  // Before start the wish is only stored; start applies it when it sets the line.
  if (state_ != LinkState::Idle) set_rts(!held);
}

void Engine::run_deadlines(Time now) {
  if (state_ == LinkState::Handshaking) {
    if (hs_started_at_) {
      // Only a strictly shorter time passes, so a tick at exactly the time from next_deadline does
      // fire.
      if (now - *hs_started_at_ < config_.handshake_timeout) return;
      const std::string detail = "handshake stalled after " + std::to_string(hs_index_) + " of " +
                                 std::to_string(config_.control_string.size()) + " characters, " +
                                 std::to_string(stats_.handshake_bytes_discarded) +
                                 " unexpected bytes";
      // A single discarded byte is enough to report a mismatch instead of a timeout.
      fail(stats_.handshake_bytes_discarded > 0 ? FailReason::HandshakeMismatch
                                                : FailReason::HandshakeTimeout,
           detail);
    } else if (config_.device_wait_timeout && now - started_at_ >= *config_.device_wait_timeout) {
      fail(FailReason::NoDevice, "no handshake activity from the device");
    }
  } else if (state_ == LinkState::Synchronised) {
    if (now - last_heartbeat_ < config_.heartbeat_timeout) return;
    // Queued ahead of the LinkFailed event that fail adds, so readers see the cause first.
    events_.emplace_back(event::HeartbeatMissed{last_heartbeat_, now});
    fail(FailReason::HeartbeatLost, "no heartbeat from the device; it has stopped and will not resynchronise");
  }
}

void Engine::begin_handshake_timer(Time now) {
  if (!hs_started_at_) hs_started_at_ = now;
}

// Takes one byte of the control string. With "AB" in the symmetric variant, start has queued 'A';
// receiving 'A' queues 'B', and receiving 'B' synchronises. The responder queues nothing ahead and
// echoes each character as it matches.
void Engine::handshake_byte(uint8_t byte, Time now) {
  begin_handshake_timer(now);
  const auto expected = static_cast<uint8_t>(config_.control_string[hs_index_]);
  if (byte != expected) {
    // A wrong byte is counted and skipped; the progress made so far is kept.
    ++stats_.handshake_bytes_discarded;
    return;
  }
  if (config_.variant == HandshakeVariant::Responder || !hs_char_queued_) {
    queue_bytes(std::span(&expected, 1));
  }
  ++hs_index_;
  hs_char_queued_ = false;
  if (hs_index_ == config_.control_string.size()) {
    become_synchronised(now);
  } else if (config_.variant == HandshakeVariant::Symmetric) {
    const auto next = static_cast<uint8_t>(config_.control_string[hs_index_]);
    queue_bytes(std::span(&next, 1));
    hs_char_queued_ = true;
  }
}

void Engine::become_synchronised(Time now) {
  // Must precede the loop below: in any earlier state announce would append to the list being
  // walked instead of queuing a frame.
  state_ = LinkState::Synchronised;
  // Gives the device a full heartbeat_timeout for its first heartbeat.
  last_heartbeat_ = now;
  events_.emplace_back(event::Synchronised{now});
  for (uint8_t channel : pending_announcements_) announce(channel);
  pending_announcements_.clear();
}

void Engine::receive_frame(std::span<const uint8_t, kFrameSize> frame, Time now) {
  ++stats_.frames_received;
  const ParsedFrame parsed = parse_frame(frame);
  switch (parsed.error) {
    case FrameError::None:
      break;
    // A bad size or check ends the link. A frame that passes both but names an unknown channel is
    // merely reported as rejected.
    case FrameError::SizeTooLarge:
      fail(FailReason::CorruptFrame, "frame " + std::to_string(stats_.frames_received) +
                                         " states a payload of " +
                                         std::to_string(parsed.stored_size) + " bytes");
      return;
    case FrameError::BadCheck:
      fail(FailReason::CorruptFrame, "frame " + std::to_string(stats_.frames_received) +
                                         " check " + hex16(parsed.stored_check) +
                                         ", computed " + hex16(parsed.computed_check));
      return;
  }
  const FrameView& view = parsed.view;
  if (view.channel < kChannelCount) {
    deliver(view.channel, view.payload);
  } else if (view.channel == kMetaChannel) {
    receive_meta(view.payload, now);
  } else {
    events_.emplace_back(event::FrameRejected{RejectReason::ChannelOutOfRange, view.channel,
                                              parsed.stored_size, 0});
  }
}

void Engine::receive_meta(std::span<const uint8_t> payload, Time now) {
  const MetaMessage msg = parse_meta(payload);
  const auto size = static_cast<uint16_t>(payload.size());
  switch (msg.error) {
    case MetaError::None:
      break;
    case MetaError::WrongSize:
      events_.emplace_back(event::FrameRejected{RejectReason::MetaWrongSize, kMetaChannel, size, 0});
      return;
    case MetaError::UnknownType:
      events_.emplace_back(event::FrameRejected{RejectReason::MetaUnknownType, kMetaChannel, size, 0});
      return;
    case MetaError::ChannelOutOfRange:
      events_.emplace_back(
          event::FrameRejected{RejectReason::MetaChannelOutOfRange, kMetaChannel, size, 0});
      return;
  }
  if (msg.type == MetaType::ChannelReady) {
    // From here on send accepts this channel.
    device_ready_[msg.channel] = true;
    events_.emplace_back(event::ChannelAnnounced{msg.channel});
  } else {
    // Only heartbeat messages move the deadline; other traffic does not.
    last_heartbeat_ = now;
    events_.emplace_back(event::HeartbeatSeen{now});
  }
}

void Engine::deliver(uint8_t channel, std::span<const uint8_t> payload) {
  RecordAssembler::Result r = records_.add(channel, payload);
  switch (r.outcome) {
    case RecordAssembler::Outcome::Unsized:
      // The payload is copied because the span points into the caller's input or rx_frame_, which
      // the next bytes overwrite.
      events_.emplace_back(
          event::FrameReceived{channel, std::vector<uint8_t>(payload.begin(), payload.end())});
      break;
    case RecordAssembler::Outcome::Pending:
      break;
    case RecordAssembler::Outcome::Complete:
      events_.emplace_back(event::RecordReceived{channel, std::move(r.record)});
      break;
    case RecordAssembler::Outcome::Mismatch:
      events_.emplace_back(event::FrameRejected{RejectReason::RecordSizeMismatch, channel,
                                                static_cast<uint16_t>(payload.size()), r.expected});
      break;
  }
}

void Engine::queue_frame(const Frame& frame) {
  queue_bytes(frame);
  ++stats_.frames_queued;
}

void Engine::queue_bytes(std::span<const uint8_t> bytes) {
  tx_.insert(tx_.end(), bytes.begin(), bytes.end());
}

void Engine::set_rts(bool asserted) {
  // An event is raised only when the line really changes.
  if (asserted == rts_asserted_) return;
  rts_asserted_ = asserted;
  events_.emplace_back(event::RtsChanged{asserted});
}

void Engine::fail(FailReason reason, std::string detail) {
  state_ = LinkState::Failed;
  // Unsent output is dropped, while queued events stay readable through poll_event.
  tx_.clear();
  tx_head_ = 0;
  events_.emplace_back(event::LinkFailed{reason, std::move(detail), fault_injected_});
}

}  // namespace host_intercom
