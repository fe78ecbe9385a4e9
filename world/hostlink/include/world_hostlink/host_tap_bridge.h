// The in-world host's own network on a Linux TAP device: frames the device
// relays on channel 2 are written to the TAP, frames the Linux stack of the
// TAP's namespace sends go to the device on channel 2, so that namespace is
// the host computer on the Wi-Fi network.
//
// Thread-safety: open() and the destructor on the launcher's thread, before
// and after the run; to_tap() in the simulation's context. A reader thread
// hands the TAP's frames in through the core's inbox.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host_tap/tap_device.h"

namespace world::hostlink {

class HostModel;

class HostTapBridge {
 public:
  explicit HostTapBridge(HostModel &host) : host_(host) {}
  ~HostTapBridge();
  HostTapBridge(const HostTapBridge &) = delete;
  HostTapBridge &operator=(const HostTapBridge &) = delete;

  // Attaches to TAP device `name` (in the caller's namespace) and starts
  // reading it. False with `error` set.
  bool open(const std::string &name, std::string *error);
  // A frame from the device for the host's network.
  void to_tap(const std::vector<uint8_t> &frame);
  // Frames the device's channel could not take yet, and frames the kernel
  // refused.
  uint64_t dropped() const { return dropped_; }

 private:
  void read_loop();

  HostModel &host_;
  host_tap::TapDevice tap_;
  std::thread reader_;
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace world::hostlink
