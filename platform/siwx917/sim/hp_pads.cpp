#include "vchip_siwx917/hp_pads.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {

uint32_t HpPads::read32(uint32_t offset) {
  unsigned pin = offset / 4;
  return pin < regs_.size() ? regs_[pin] : 0;
}

void HpPads::write32(uint32_t offset, uint32_t value) {
  unsigned pin = offset / 4;
  if (pin >= regs_.size()) return;
  regs_[pin] = value;
  // Keeps the function and output fields that the EGPIO block sets.
  PinBank::Config c = pins_.config(pin);
  c.pull = (value & SIWX917_HP_PAD_PULL_Msk) >> SIWX917_HP_PAD_PULL_Pos;
  c.receiver = value & SIWX917_HP_PAD_REN;
  pins_.configure(pin, c);
}

}  // namespace vchip::siwx917
