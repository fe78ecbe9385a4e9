// The common-flash commands: the driver's checks, then the command.
#include "nwp_link.h"
#include "sl_si91x_common_flash.h"

sl_status_t sl_si91x_command_to_read_common_flash(uint32_t address, size_t length,
                                                  uint8_t *output_buffer) {
  if (output_buffer == nullptr && length != 0) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::FlashRead);
  if (admitted != SL_STATUS_OK) return admitted;
  return nwp_flash_read(address, length, output_buffer);
}

sl_status_t sl_si91x_command_to_write_common_flash(uint32_t write_address,
                                                   const uint8_t *write_data,
                                                   uint16_t write_data_length,
                                                   uint8_t flash_sector_erase_enable) {
  if (flash_sector_erase_enable == 1) {
    const sl_status_t admitted = nwp_admit(NwpCommand::FlashErase);
    if (admitted != SL_STATUS_OK) return admitted;
    return nwp_flash_erase(write_address, write_data_length);
  }
  if (flash_sector_erase_enable != 0) return SL_STATUS_INVALID_PARAMETER;
  if (write_data == nullptr && write_data_length != 0) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::FlashProgram);
  if (admitted != SL_STATUS_OK) return admitted;
  return nwp_flash_program(write_address, write_data, write_data_length);
}
