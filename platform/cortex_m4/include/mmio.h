// Memory-mapped register access: the one seam between the hardware layer and
// the chip's registers.
//
// Firmware names every register by its bus address and reaches it only
// through these calls. On the chip they are volatile loads and stores. On the
// simulation target they go to the virtual chip's system bus, which routes
// each access to the register model mapped at that address; a fixed address
// is never dereferenced on the host. Every simulated access is also a point
// at which the virtual core may take a pending interrupt.
//
// Thread-safe and interrupt-safe: an access is one bus transaction.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VUNO_TARGET_CHIP)

static inline uint32_t mmio_read32(uint32_t address) { return *(volatile uint32_t *)address; }
static inline uint16_t mmio_read16(uint32_t address) { return *(volatile uint16_t *)address; }
static inline uint8_t mmio_read8(uint32_t address) { return *(volatile uint8_t *)address; }
static inline void mmio_write32(uint32_t address, uint32_t value) { *(volatile uint32_t *)address = value; }
static inline void mmio_write16(uint32_t address, uint16_t value) { *(volatile uint16_t *)address = value; }
static inline void mmio_write8(uint32_t address, uint8_t value) { *(volatile uint8_t *)address = value; }

#else

// The virtual chip's system bus (platform/cortex_m4/sim/bus.cpp). `size` is
// the access width in bytes: 1, 2 or 4.
uint32_t vchip_bus_read(uint32_t address, unsigned size);
void vchip_bus_write(uint32_t address, unsigned size, uint32_t value);

static inline uint32_t mmio_read32(uint32_t address) { return vchip_bus_read(address, 4); }
static inline uint16_t mmio_read16(uint32_t address) { return (uint16_t)vchip_bus_read(address, 2); }
static inline uint8_t mmio_read8(uint32_t address) { return (uint8_t)vchip_bus_read(address, 1); }
static inline void mmio_write32(uint32_t address, uint32_t value) { vchip_bus_write(address, 4, value); }
static inline void mmio_write16(uint32_t address, uint16_t value) { vchip_bus_write(address, 2, value); }
static inline void mmio_write8(uint32_t address, uint8_t value) { vchip_bus_write(address, 1, value); }

#endif

// Read-modify-write helpers. Not atomic against an interrupt that writes the
// same register: callers guard shared registers with a critical section.
static inline void mmio_set_bits32(uint32_t address, uint32_t bits) {
  mmio_write32(address, mmio_read32(address) | bits);
}
static inline void mmio_clear_bits32(uint32_t address, uint32_t bits) {
  mmio_write32(address, mmio_read32(address) & ~bits);
}
static inline void mmio_modify32(uint32_t address, uint32_t mask, uint32_t value) {
  mmio_write32(address, (mmio_read32(address) & ~mask) | (value & mask));
}

#ifdef __cplusplus
}
#endif
