/*
 * Holds the clock gate bits and tells listeners when they change; set, clear and plain writes all
 * go through write().
 */
#include "vchip_siwx917/gates.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {

unsigned Gates::register_of(unsigned id) {
  // Tests the highest range first, so each id falls into the last range that starts at or below
  // it.
  if (id >= SIWX917_BUS_RANGE_ULP_FIRST) return 3;
  if (id >= SIWX917_BUS_RANGE3_FIRST) return 2;
  if (id >= SIWX917_BUS_RANGE2_FIRST) return 1;
  return 0;
}

bool Gates::on(unsigned id) const {
  if (id >= SIWX917_BUS_GATE_COUNT) return false;
  return (regs_[register_of(id)] & siwx917_bus_gate_mask(id)) != 0;
}

void Gates::set_bits(unsigned reg, uint32_t mask) { write(reg, regs_[reg] | mask); }
void Gates::clear_bits(unsigned reg, uint32_t mask) { write(reg, regs_[reg] & ~mask); }

void Gates::write(unsigned reg, uint32_t value) {
  uint32_t before = regs_[reg];
  regs_[reg] = value;
  changed(reg, before);
}

void Gates::changed(unsigned reg, uint32_t before) {
  // A write that leaves the value unchanged notifies nobody.
  if (regs_[reg] == before) return;
  for (auto &listener : listeners_) listener();
}

}  // namespace vchip::siwx917
