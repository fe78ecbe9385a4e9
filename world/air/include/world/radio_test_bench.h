// What the Wi-Fi and BLE radio test benches share, over their own
// transmission and transmitter types: the log of the device's test
// emissions with their virtual spans, the test transmitters by channel, and
// the seeded generator that draws their losses.
//
// A template rather than a common interface: the two radios' transmissions,
// transmitters and receptions are distinct plain structs, and each bench
// adds its own receiver on top (the Wi-Fi bench measures every channel, the
// BLE bench one tuned channel, PHY and address). The derived bench holds the
// lock (`mutex_`) for its own reads of the log and the draws.
//
// Thread-safety: every public call is thread-safe. Times are virtual
// (vcore_now_ns).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "vcore.h"
#include "world/paced_draws.h"

namespace world {

// `Transmitter` has a `channel`, a `loss`, an `rssi_dbm` and the rate named
// by `kPerSecond` (units a second; 0 removes the channel's transmitter).
template <typename Transmission, typename Transmitter, uint32_t Transmitter::*kPerSecond>
class RadioTestBench {
 public:
  // One emission of the device, with its span (stop_ns 0 while it runs).
  struct Emission {
    Transmission transmission;
    uint64_t start_ns;
    uint64_t stop_ns;
  };
  // Every emission so far, oldest first. Thread-safe, not interrupt-safe.
  std::vector<Emission> emissions() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return emissions_;
  }

  // Puts `transmitter` on its channel, replacing the channel's earlier one;
  // a rate of 0 removes it. Thread-safe, not interrupt-safe.
  void set_transmitter(const Transmitter &transmitter) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (transmitter.*kPerSecond == 0) {
      transmitters_.erase(transmitter.channel);
    } else {
      transmitters_[transmitter.channel] = transmitter;
    }
  }

  // Restarts the losses' random draws; the same seed gives the same losses.
  // Thread-safe, not interrupt-safe.
  void seed(uint64_t seed) {
    std::lock_guard<std::mutex> lock(mutex_);
    random_.seed(seed);
  }

 protected:
  using Channel = decltype(Transmitter::channel);

  RadioTestBench() = default;
  ~RadioTestBench() = default;

  // Logs the start of `transmission` now. Takes the lock.
  void log_started(const Transmission &transmission) {
    std::lock_guard<std::mutex> lock(mutex_);
    emissions_.push_back({transmission, vcore_now_ns(), 0});
  }

  // Ends the running emission now, if there is one; its stop time is never
  // 0, which marks a running one. Takes the lock.
  void log_stopped() {
    const uint64_t now = vcore_now_ns();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!emissions_.empty() && emissions_.back().stop_ns == 0) emissions_.back().stop_ns = now > 0 ? now : 1;
  }

  // How long `emission` has run by `now_ns` (all of it once stopped).
  static uint64_t span_ns(const Emission &emission, uint64_t now_ns) {
    return (emission.stop_ns != 0 ? emission.stop_ns : now_ns) - emission.start_ns;
  }

  // The transmitter on `channel`, or null. Under the lock.
  const Transmitter *transmitter_on(Channel channel) const {
    const auto found = transmitters_.find(channel);
    return found == transmitters_.end() ? nullptr : &found->second;
  }

  // What a receiver takes from `transmitter` in [from_ns, to_ns): its units
  // sent there, each lost with the transmitter's loss, at its signal
  // strength. Under the lock.
  template <typename Reception>
  Reception reception_from(const Transmitter &transmitter, uint64_t from_ns, uint64_t to_ns) {
    PacedDraws draws;
    draw_losses(paced_units(1000000000u / (transmitter.*kPerSecond), from_ns, to_ns), transmitter.loss, random_,
                &draws);
    Reception received = {};
    received.crc_pass = static_cast<uint32_t>(draws.passed);
    received.crc_fail = static_cast<uint32_t>(draws.failed);
    received.rssi_dbm = transmitter.rssi_dbm;
    return received;
  }

  mutable std::mutex mutex_;
  std::vector<Emission> emissions_;  // under mutex_
  std::mt19937_64 random_{1};        // under mutex_

 private:
  std::map<Channel, Transmitter> transmitters_;  // under mutex_
};

}  // namespace world
