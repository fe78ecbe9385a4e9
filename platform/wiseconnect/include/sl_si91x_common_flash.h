// The network processor's commands on the common flash.
//
// Addresses: 0x0000 to 0x4FFF is the network processor's user-data area
// (20 KiB, four-KiB sectors, where the key store lives); the chip's flash is
// also reachable by its bus address (0x08000000 up). A range must lie wholly
// in one of the two. Programming can only clear bits, as on any NOR flash;
// an erase sets whole sectors to 0xFF.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SL_SI91X_COMMON_FLASH_SECTOR_SIZE 4096u

// Copies `length` bytes from `address` to `output_buffer`.
// SL_STATUS_NULL_POINTER without a buffer (when length is not 0);
// SL_STATUS_INVALID_PARAMETER for a range outside the flash; SL_STATUS_FAIL
// when the flash reports an error. Not thread-safe: callers do not overlap
// flash commands (the command engine that will queue them comes with the
// driver's threads); not interrupt-safe.
sl_status_t sl_si91x_command_to_read_common_flash(uint32_t address, size_t length,
                                                  uint8_t *output_buffer);

// With `flash_sector_erase_enable` 0, programs `write_data_length` bytes of
// `write_data` at `write_address`. With 1, erases `write_data_length` bytes
// from `write_address` (data unused, may be null): address and length must be
// multiples of the 4096-byte sector. Results as for the read;
// SL_STATUS_INVALID_PARAMETER also for another flag value or an erase range
// that is not whole sectors. Not thread-safe (as the read); not
// interrupt-safe.
sl_status_t sl_si91x_command_to_write_common_flash(uint32_t write_address,
                                                   const uint8_t *write_data,
                                                   uint16_t write_data_length,
                                                   uint8_t flash_sector_erase_enable);

#ifdef __cplusplus
}
#endif
