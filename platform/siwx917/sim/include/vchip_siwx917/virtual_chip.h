// The chip as the launcher and the device tests build it: the peripherals
// on the virtual core, with the core's clock following the chip's clock
// tree. Build it after vcore_reset() and before vcore_run(); destroy it after
// the run and before the next vcore_reset().
//
// All calls: not thread-safe, interrupt-safe (see chip.h).
#pragma once

#include <cstdint>

#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/vcore_link.h"

namespace vchip::siwx917 {

class VirtualChip {
 public:
  explicit VirtualChip(uint64_t seed = 1) : chip_(link_, seed) { drive_core_clock(chip_.clocks()); }
  VirtualChip(const VirtualChip &) = delete;
  VirtualChip &operator=(const VirtualChip &) = delete;

  Chip &chip() { return chip_; }
  CoreLink &link() { return link_; }

 private:
  VcoreLink link_;
  Chip chip_;
};

}  // namespace vchip::siwx917
