// Host end of the serial host link as a protocol engine without I/O.
//
// The engine is fed the bytes that arrive from the device, the device's RTS
// line and the time; it hands out the bytes to write to the device, its own
// RTS line and a queue of events. It never reads a clock, blocks or touches a
// file, so the same engine runs over a socket in real time and inside a
// simulated world in virtual time.
//
// Life of the link:
//   1. start(): the host asserts RTS; the device counts that as presence.
//   2. Handshake on the control string (the firmware's git hash), one
//      character at a time, in one of two variants:
//      - Symmetric: send the character, then discard received bytes until the
//        same character arrives (what the device itself does);
//      - Responder: never send first; discard received bytes until the
//        expected character arrives, then echo it.
//   3. Frames: 1024-byte frames in both directions; channel 11 carries the
//      ChannelReady announcements and the device's heartbeats (every 5 s).
//   4. Failure is final. The device never resynchronises after an error (a
//      corrupt frame, a transmit it could not finish within 1000 ms): it stops
//      sending, heartbeats included. The engine mirrors that: a corrupt frame
//      from the device or a missed heartbeat ends the link with LinkFailed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host_intercom/frame.h"
#include "host_intercom/records.h"

namespace host_intercom {

// Time since an arbitrary epoch chosen by the caller (virtual or real).
using Time = std::chrono::microseconds;

enum class HandshakeVariant : uint8_t { Symmetric, Responder };

struct EngineConfig {
  // The control string: the git hash the device's firmware was built from.
  std::string control_string;
  HandshakeVariant variant = HandshakeVariant::Symmetric;
  // From the first handshake byte sent or received to the last echo.
  Time handshake_timeout = std::chrono::milliseconds(2000);
  // From start() to the first handshake activity; none waits for ever.
  std::optional<Time> device_wait_timeout;
  // Longest silence between two heartbeats of the device (and from the
  // handshake to the first one) before the device counts as stopped. It
  // sends one every 5000 ms; a heartbeat can queue behind other frames.
  Time heartbeat_timeout = std::chrono::milliseconds(7000);
  // When set, bytes go out only while the device's RTS is asserted, and it
  // counts as deasserted until set_device_rts() says otherwise.
  bool flow_control = true;
};

enum class LinkState : uint8_t { Idle, Handshaking, Synchronised, Failed };

enum class FailReason : uint8_t {
  NoDevice,           // the handshake never began within device_wait_timeout
  HandshakeTimeout,   // the handshake stalled and nothing unexpected arrived
  HandshakeMismatch,  // it stalled after unexpected bytes: likely another
                      // firmware revision (a different git hash)
  CorruptFrame,       // a device frame failed its check or size: the byte
                      // alignment is lost and neither end recovers
  HeartbeatLost,      // the device stopped sending: it has failed and stopped
};

enum class RejectReason : uint8_t {
  ChannelOutOfRange,      // a channel id above 11
  MetaWrongSize,          // a meta frame whose payload is not 2 bytes
  MetaUnknownType,        // a meta frame of neither known type
  MetaChannelOutOfRange,  // a ChannelReady naming a channel above 10
  RecordSizeMismatch,     // a frame that does not fit its channel's record size
};

namespace event {
struct Synchronised { Time at; };
struct ChannelAnnounced { uint8_t channel; };
// A payload on a channel without a record size.
struct FrameReceived { uint8_t channel; std::vector<uint8_t> payload; };
// A whole record on a channel with a record size (RecordAssembler).
struct RecordReceived { uint8_t channel; std::vector<uint8_t> record; };
// A frame that passed its check but was dropped; the link stays up.
struct FrameRejected {
  RejectReason reason;
  uint8_t channel;
  uint16_t size;
  size_t expected_size;  // RecordSizeMismatch only
};
struct HeartbeatSeen { Time at; };
struct HeartbeatMissed { Time last_seen; Time now; };
// The host's own RTS line changed; carry it to the device's CTS.
struct RtsChanged { bool asserted; };
struct LinkFailed {
  FailReason reason;
  std::string detail;
  // A fault that makes the device stop (a bad check, a stray byte, RTS held
  // off) was injected before the failure.
  bool after_injected_fault;
};
}  // namespace event

using Event = std::variant<event::Synchronised, event::ChannelAnnounced, event::FrameReceived,
                           event::RecordReceived, event::FrameRejected, event::HeartbeatSeen,
                           event::HeartbeatMissed, event::RtsChanged, event::LinkFailed>;

struct EngineStats {
  uint64_t frames_received = 0;
  uint64_t frames_queued = 0;
  uint64_t handshake_bytes_discarded = 0;
  uint64_t bytes_ignored = 0;  // received before start() or after a failure
};

// Every member is not thread-safe: one thread drives an engine at a time.
// Calls that take `now` expect it never to go backwards.
class Engine {
 public:
  explicit Engine(EngineConfig config);

  // Asserts RTS and begins the handshake. Not thread-safe.
  void start(Time now);

  // Bytes received from the device. Not thread-safe.
  void feed(std::span<const uint8_t> bytes, Time now);

  // The device's RTS line (the host's CTS): asserted means it can take bytes.
  // Not thread-safe.
  void set_device_rts(bool asserted, Time now);

  // Advances time: runs the handshake, wait and heartbeat deadlines.
  // Not thread-safe.
  void tick(Time now);

  // The earliest time at which tick() has something to do. Not thread-safe.
  std::optional<Time> next_deadline() const;

  // Moves up to out.size() bytes for the device into `out`; none while flow
  // control holds the host off. Returns the count. Not thread-safe.
  size_t take_output(std::span<uint8_t> out, Time now);

  // Bytes waiting for take_output(). Not thread-safe.
  size_t output_pending() const { return tx_.size() - tx_head_; }

  // The host's RTS line: asserted means the device may send. Not thread-safe.
  bool rts_asserted() const { return rts_asserted_; }

  // Takes the oldest event, if any. Not thread-safe.
  std::optional<Event> poll_event();

  // Announces `channel` (0..10) to the device: at once when synchronised,
  // otherwise right after the handshake. Not thread-safe.
  void announce(uint8_t channel);

  // Queues `data` on `channel` (0..10), split as the device splits (1019-byte
  // frames and the rest; empty data is one frame of size 0. Returns false,
  // queueing nothing, when the link is not synchronised or the device has
  // not announced the channel (it would drop the data). Not thread-safe.
  bool send(uint8_t channel, std::span<const uint8_t> data);

  // Queues one heartbeat to the device (it neither answers nor logs it).
  // Not thread-safe.
  void send_heartbeat();

  // Whether the device has announced `channel` (0..10). Not thread-safe.
  bool device_announced(uint8_t channel) const;

  // Fixed record sizes per channel for reassembly. Not thread-safe.
  RecordAssembler& records() { return records_; }

  LinkState state() const { return state_; }  // Not thread-safe.
  // Bytes still to feed before the next one that can raise an event: the
  // rest of the frame being received once synchronised, 1 before, no limit
  // once failed. Not thread-safe.
  size_t quiet_input() const;
  const EngineStats& stats() const { return stats_; }  // Not thread-safe.

  // --- Fault injection (for tests); each queues behind what is pending. ---

  // A frame on `channel` whose check is off by one bit: the device stops.
  // Not thread-safe.
  void inject_bad_check(uint8_t channel, std::span<const uint8_t> payload);

  // One extra byte on the line: every later frame is misaligned and the
  // device stops at the next one. Also usable as noise during the handshake.
  // Not thread-safe.
  void inject_stray_byte(uint8_t value);

  // A frame with a correct check on any channel id (12 and above too) with a
  // payload of any content: invalid meta frames. Not thread-safe.
  void inject_frame(uint8_t raw_channel, std::span<const uint8_t> payload);

  // Holds the host's RTS deasserted (true) or lets it go (false). Held for
  // long enough, the device's transmit times out and it stops.
  // Not thread-safe.
  void hold_rts_off(bool held, Time now);

 private:
  void run_deadlines(Time now);
  void begin_handshake_timer(Time now);
  void handshake_byte(uint8_t byte, Time now);
  void become_synchronised(Time now);
  void receive_frame(std::span<const uint8_t, kFrameSize> frame, Time now);
  void receive_meta(std::span<const uint8_t> payload, Time now);
  void deliver(uint8_t channel, std::span<const uint8_t> payload);
  void queue_frame(const Frame& frame);
  void queue_bytes(std::span<const uint8_t> bytes);
  void set_rts(bool asserted);
  void fail(FailReason reason, std::string detail);
  bool can_transmit() const { return !config_.flow_control || device_rts_; }

  EngineConfig config_;
  LinkState state_ = LinkState::Idle;
  std::vector<Event> events_;  // taken from events_head_ on
  size_t events_head_ = 0;

  bool rts_asserted_ = false;
  bool rts_held_off_ = false;
  bool device_rts_ = false;
  bool fault_injected_ = false;

  // Handshake.
  size_t hs_index_ = 0;          // characters matched so far
  bool hs_char_queued_ = false;  // Symmetric: character hs_index_ queued
  Time started_at_{};
  std::optional<Time> hs_started_at_;

  // Operation.
  Time last_heartbeat_{};
  std::vector<uint8_t> pending_announcements_;
  std::array<bool, kChannelCount> device_ready_{};
  Frame rx_frame_{};
  size_t rx_fill_ = 0;
  RecordAssembler records_;

  std::vector<uint8_t> tx_;
  size_t tx_head_ = 0;

  EngineStats stats_;
};

}  // namespace host_intercom
