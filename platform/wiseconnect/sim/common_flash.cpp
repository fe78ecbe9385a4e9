// The common-flash commands over the chip's flash device: the user-data area
// (command addresses 0x0000 to 0x4FFF) sits at kNwpUserDataBase; bus
// addresses of the chip's flash pass through unchanged.
#include "chip_flash.h"
#include "nwp_link.h"
#include "nwp_sim.h"
#include "sl_si91x_common_flash.h"

namespace {

// The device range behind a command's range, or false when the range does
// not lie wholly in the user-data area or the chip's flash.
bool resolve(uint32_t address, uint64_t length, uint32_t &device_address) {
  if (address < kNwpUserDataSize) {
    if (address + length > kNwpUserDataSize) return false;
    device_address = kNwpUserDataBase + address;
    return true;
  }
  if (address >= kChipFlashBase && address - kChipFlashBase + length <= kChipFlashSize) {
    device_address = address;
    return true;
  }
  return false;
}

sl_status_t status_of(FlashStatus status) {
  switch (status) {
    case FlashStatus::Ok: return SL_STATUS_OK;
    case FlashStatus::OutOfRange:
    case FlashStatus::Unaligned: return SL_STATUS_INVALID_PARAMETER;
    default: return SL_STATUS_FAIL;  // IoError, PowerLost
  }
}

}  // namespace

sl_status_t nwp_flash_read(uint32_t address, size_t length, uint8_t *out) {
  uint32_t device_address = 0;
  if (!resolve(address, length, device_address)) return SL_STATUS_INVALID_PARAMETER;
  FlashDriver *flash = chip_flash();
  if (flash == nullptr) return SL_STATUS_FAIL;
  if (length == 0) return SL_STATUS_OK;
  return status_of(flash->read(device_address, out, static_cast<uint32_t>(length)));
}

sl_status_t nwp_flash_program(uint32_t address, const uint8_t *data, uint32_t length) {
  uint32_t device_address = 0;
  if (!resolve(address, length, device_address)) return SL_STATUS_INVALID_PARAMETER;
  FlashDriver *flash = chip_flash();
  if (flash == nullptr) return SL_STATUS_FAIL;
  if (length == 0) return SL_STATUS_OK;
  return status_of(flash->program(device_address, data, length));
}

sl_status_t nwp_flash_erase(uint32_t address, uint32_t length) {
  constexpr uint32_t kSector = SL_SI91X_COMMON_FLASH_SECTOR_SIZE;
  uint32_t device_address = 0;
  if (address % kSector != 0 || length % kSector != 0) return SL_STATUS_INVALID_PARAMETER;
  if (!resolve(address, length, device_address)) return SL_STATUS_INVALID_PARAMETER;
  FlashDriver *flash = chip_flash();
  if (flash == nullptr) return SL_STATUS_FAIL;
  for (uint32_t done = 0; done < length; done += kSector) {
    const sl_status_t status = status_of(flash->erase_sector(device_address + done));
    if (status != SL_STATUS_OK) return status;
  }
  return SL_STATUS_OK;
}
