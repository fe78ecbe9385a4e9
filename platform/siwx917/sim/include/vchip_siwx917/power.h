// The power block's PLL supply settings (three registers). The PLLs lock
// only when all three are set.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>

#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Power final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  // True when the SoC LDO is in high-power mode, the PLL supply is on and the
  // PLL isolation released.
  bool pll_ready() const;

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  uint32_t regs_[3] = {};
};

}  // namespace vchip::siwx917
