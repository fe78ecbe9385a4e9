// A scripted stand-in for the device end of the host link, for the host
// engine's tests. It runs the device's exchange (send each character of the
// control string, then discard received bytes until the same one arrives),
// optionally with noise before each character it sends; afterwards it takes
// 1024-byte frames, sends heartbeats every 5 s and, like the device, stops
// for good on a corrupt frame or on a frame it cannot send within 1000 ms.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/engine.h"
#include "host_intercom/frame.h"

namespace host_intercom::testing {

class FakeDevice {
 public:
  struct Options {
    std::string control_string;
    std::vector<uint8_t> noise_before_each_char;
    bool mute = false;              // never sends a handshake character
    bool send_heartbeats = true;    // every 5000 ms from synchronisation
  };

  explicit FakeDevice(Options options);

  // Bytes from the host.
  void feed(std::span<const uint8_t> bytes, Time now);
  // Bytes for the host; none while the host holds its RTS off.
  std::vector<uint8_t> take_output(bool host_rts_asserted, Time now);
  // Runs the heartbeat and the transmit time-out.
  void tick(bool host_rts_asserted, Time now);

  // Queues a frame (after synchronisation).
  void send_frame(uint8_t channel, std::span<const uint8_t> payload);
  void send_raw(std::span<const uint8_t> bytes);
  void announce(uint8_t channel);

  bool synchronised() const { return synchronised_; }
  bool stopped() const { return stopped_; }
  // Payloads of the valid frames received, with their channels.
  struct Received {
    uint8_t channel;
    std::vector<uint8_t> payload;
  };
  const std::vector<Received>& received() const { return received_; }

 private:
  void queue_char();
  void frame_byte(uint8_t byte);

  Options options_;
  size_t index_ = 0;
  bool synchronised_ = false;
  bool stopped_ = false;
  std::vector<uint8_t> out_;
  Frame rx_{};
  size_t rx_fill_ = 0;
  std::vector<Received> received_;
  std::optional<Time> next_heartbeat_;
  std::optional<Time> blocked_since_;
};

// Moves bytes between an engine and a fake device one virtual millisecond
// at a time, honouring both RTS lines.
struct Wire {
  Engine& host;
  FakeDevice& device;
  Time now{0};
  std::vector<Event> events;

  void run_for(std::chrono::milliseconds span);
  // Runs until the host is synchronised or `limit` has passed.
  bool run_until_synchronised(std::chrono::milliseconds limit = std::chrono::milliseconds(3000));
  void drain();
  template <typename T>
  std::vector<T> events_of() const {
    std::vector<T> found;
    for (const Event& e : events) {
      if (const T* t = std::get_if<T>(&e)) found.push_back(*t);
    }
    return found;
  }
};

}  // namespace host_intercom::testing
