// A host's BLE start-up over channel 5, without I/O: system Init, the four
// services' Init frames with the host's values, Enable once every service
// is ready; then it confirms the central's writes and keeps the status.
// What it hands back is what to send; what it learnt is in mirror().
//
// Not thread-safe: one owner drives it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host_intercom/clients/ble.h"

namespace host_intercom::ble {

struct ServiceValues {
  Service service;
  std::vector<std::pair<uint16_t, std::vector<uint8_t>>> values;
};

// A few values to mirror: device information, a battery, empty UARTs.
std::vector<ServiceValues> default_values();

class HostScript {
 public:
  explicit HostScript(std::vector<ServiceValues> values = default_values()) : values_(std::move(values)) {}

  // The first frame to send (system Init), once the device opened channel 5.
  std::vector<Frame> start();

  struct Step {
    std::vector<Frame> send;
    std::vector<Mirror::Written> written;  // the central's writes, confirmed in `send`
    bool enabled = false;                  // the device answered Enable
  };
  // One frame from the device.
  Step on_device_frame(const Frame &frame);

  Mirror &mirror() { return mirror_; }
  // Every service the script initialises is ready.
  bool ready() const;

 private:
  std::vector<ServiceValues> values_;
  Mirror mirror_;
  bool enable_sent_ = false;
};

}  // namespace host_intercom::ble
