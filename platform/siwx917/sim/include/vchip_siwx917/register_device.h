// Base of the register models: a bus window of 32-bit registers.
//
// Accesses narrower than a word reach the word that holds them: a read
// returns the addressed bytes, a write is passed on as the word write of the
// value shifted into place (the registers here are written whole).
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>

#include "vchip_bus.h"

namespace vchip::siwx917 {

class RegisterDevice : public BusDevice {
 public:
  uint32_t read(uint32_t offset, unsigned size) final {
    unsigned shift = (offset & 3u) * 8u;
    uint32_t word = read32(offset & ~3u);
    if (size >= 4) return word;
    return (word >> shift) & ((1u << (size * 8u)) - 1u);
  }
  void write(uint32_t offset, unsigned size, uint32_t value) final {
    if (size < 4) value = (value & ((1u << (size * 8u)) - 1u)) << ((offset & 3u) * 8u);
    write32(offset & ~3u, value);
  }

 protected:
  // `offset` is word-aligned and relative to the window's base.
  virtual uint32_t read32(uint32_t offset) = 0;
  virtual void write32(uint32_t offset, uint32_t value) = 0;
};

}  // namespace vchip::siwx917
