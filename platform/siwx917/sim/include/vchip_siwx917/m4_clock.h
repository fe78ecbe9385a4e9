// The M4 clock block's registers: the three gate set/clear pairs, the QSPI,
// USART and ULPSS clock selections and the clock status with its ready bits.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>

#include "vchip_siwx917/clock_tree.h"
#include "vchip_siwx917/gates.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class M4Clock final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  M4Clock(Gates &gates, ClockTree &clocks) : gates_(gates), clocks_(clocks) {}

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  Gates &gates_;
  ClockTree &clocks_;
};

}  // namespace vchip::siwx917
