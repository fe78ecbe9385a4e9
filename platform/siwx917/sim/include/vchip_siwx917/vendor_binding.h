// Binds the vendor clock calls (siwx917_vendor_clock.h) to the clock tree
// and power block of the chip being simulated. The chip binds itself when
// it is built and unbinds when destroyed; unbound, the clock calls fail with
// ERROR_CLOCK_NOT_ENABLED and SystemCoreClockUpdate leaves SystemCoreClock
// alone.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include "vchip_siwx917/clock_tree.h"
#include "vchip_siwx917/power.h"

namespace vchip::siwx917 {

// Binds (or, with nulls, unbinds) and sets SystemCoreClock to the tree's
// current SoC clock (the reset value, 40 MHz, for a new chip).
void vendor_bind(ClockTree *clocks, Power *power);

}  // namespace vchip::siwx917
