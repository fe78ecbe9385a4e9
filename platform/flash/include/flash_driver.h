// The narrow interface through which storage code reaches a NOR flash
// device: byte reads, byte programming (which can only clear bits) and
// sector erase (which sets every bit of a sector back to 1).
//
// Target-clean: NVM3 and the network processor's flash commands are written
// against this interface only, so the same code runs over the chip's flash
// controller or over the simulation's flash model.
#pragma once

#include <stdint.h>

#ifdef __cplusplus

// Result of one flash operation.
enum class FlashStatus : uint8_t {
  Ok = 0,
  OutOfRange,  // the range leaves the device
  Unaligned,   // an erase address that is not the start of a sector
  IoError,     // the device reported a failure; nothing was changed
  PowerLost,   // the power failed; the operation may be partly done
};

// Where a device sits in the chip's address space and how it erases.
struct FlashGeometry {
  uint32_t base;         // bus address of the first byte
  uint32_t size;         // bytes; a multiple of `sector_size`
  uint32_t sector_size;  // bytes erased at once
};

// A NOR flash device. Addresses are bus addresses (geometry().base upward).
//
// No call is thread-safe or interrupt-safe: a device serves one caller at a
// time. On this system every access comes from the single core, and the
// callers (NVM3 under its lock, the network processor's command engine) do
// not overlap their operations.
class FlashDriver {
 public:
  virtual ~FlashDriver() = default;

  virtual FlashGeometry geometry() const = 0;

  // Copies `length` bytes starting at `address` into `data`.
  virtual FlashStatus read(uint32_t address, void *data, uint32_t length) = 0;

  // Programs `length` bytes at `address`, in address order. Each stored byte
  // becomes (old AND new): programming can clear bits but never set them.
  virtual FlashStatus program(uint32_t address, const void *data, uint32_t length) = 0;

  // Sets every byte of the sector that starts at `address` to 0xFF.
  virtual FlashStatus erase_sector(uint32_t address) = 0;
};

#endif  // __cplusplus
