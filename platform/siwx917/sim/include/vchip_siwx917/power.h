// The power block's PLL supply settings (three registers). The PLLs lock
// only when all three are set.
//
// Not thread-safe (the simulation's one thread).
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
