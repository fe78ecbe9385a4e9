// The access points' network on a Linux TAP device: the Linux network
// stack of the namespace that holds the device is the other host on the
// Wi-Fi network. Frames from the device enter the simulation through its
// inbox; frames from the station are written at once (dropped, and
// counted, when the kernel does not take them).
//
// Thread-safety: open() and the destructor on the launcher's thread,
// outside the run or before it; from_station() in the simulation's context.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "host_tap/tap_device.h"
#include "world/air.h"

namespace world {

class TapNetwork final : public AirNetwork {
 public:
  explicit TapNetwork(Air &air) : air_(air) {}
  ~TapNetwork() override;

  // Attaches to TAP device `name` and starts reading it.
  bool open(const std::string &name, std::string *error);
  void from_station(const uint8_t *frame, size_t length) override;
  uint64_t dropped() const { return dropped_; }

 private:
  void read_loop();

  Air &air_;
  host_tap::TapDevice tap_;
  std::thread reader_;
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace world
