/*
 * Keeps the power registers as plain words and reports the PLL ready while one bit in each of the
 * first three is set, in whatever order firmware set them.
 */
#include "vchip_siwx917/power.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {

bool Power::pll_ready() const {
  return (regs_[0] & SIWX917_PWR_SOC_LDO_HP_MODE) && (regs_[1] & SIWX917_PWR_PLL_SUPPLY_EN) &&
         (regs_[2] & SIWX917_PWR_PLL_ISO_RELEASE);
}

uint32_t Power::read32(uint32_t offset) { return offset < sizeof regs_ ? regs_[offset / 4] : 0; }

void Power::write32(uint32_t offset, uint32_t value) {
  if (offset < sizeof regs_) regs_[offset / 4] = value;
}

}  // namespace vchip::siwx917
