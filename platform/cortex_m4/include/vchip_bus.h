// The virtual chip's system bus: register models map address windows here,
// and the seam in mmio.h routes every firmware register access to them.
//
// Host-side only (simulation). Mapping is done while the chip is built,
// before any firmware runs; accesses come from the single simulated core, so
// the bus needs no lock.
#pragma once

#include <cstdint>

namespace vchip {

// One register model behind an address window.
class BusDevice {
 public:
  virtual ~BusDevice() = default;
  // `offset` is relative to the window's base; `size` is 1, 2 or 4.
  virtual uint32_t read(uint32_t offset, unsigned size) = 0;
  virtual void write(uint32_t offset, unsigned size, uint32_t value) = 0;
};

// Called for an access that no window covers. The default reports it on
// stderr and raises a precise bus fault on the core (vcore_fault): BFAR
// holds the address and the BusFault or HardFault handler runs; the
// default handlers halt the device. A read then returns 0.
using BusFaultHandler = void (*)(uint32_t address, bool is_write);

// Maps `device` at [base, base + size). Windows may not overlap.
void bus_map(uint32_t base, uint32_t size, BusDevice *device);
// Removes every window (between tests).
void bus_reset();
void bus_set_fault_handler(BusFaultHandler handler);
// Called on every access before it is routed (the virtual core advances
// time and takes due interrupts here). Null disables.
using BusAccessHook = void (*)();
void bus_set_access_hook(BusAccessHook hook);

}  // namespace vchip
