// The driver's link to the network processor: one function per command, each
// answered with an SDK status. The driver side (src/) checks what it can
// itself and forwards; the network processor (sim/) runs the command.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sl_si91x_aes.h"
#include "sl_si91x_ecdsa.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_wrap.h"
#include "sl_status.h"
#include "sl_wifi_device.h"
#include "sl_wifi_types.h"

// The commands, as fault injection names them.
enum class NwpCommand : uint8_t {
  Boot,
  Shutdown,
  FlashRead,
  FlashProgram,
  FlashErase,
  Aes,
  Ecdsa,
  Hmac,
  Sha,
  Wrap,
  TrngEntropy,
  TrngProgramKey,
  TrngRandom,
  FirmwareVersion,
  BtAddress,
  MacAddress,
  Count,
};

// Whether the network processor takes `command` now: SL_STATUS_OK, or the
// status it answers instead (off, not answering, an injected fault). Every
// command below is admitted first; Boot is admitted while off.
sl_status_t nwp_admit(NwpCommand command);

bool nwp_is_running();
sl_status_t nwp_boot(const sl_wifi_device_configuration_t *configuration);
void nwp_power_off();

sl_status_t nwp_flash_read(uint32_t address, size_t length, uint8_t *out);
sl_status_t nwp_flash_program(uint32_t address, const uint8_t *data, uint32_t length);
sl_status_t nwp_flash_erase(uint32_t address, uint32_t length);

sl_status_t nwp_aes(const sl_si91x_aes_config_t &config, uint8_t *output);
sl_status_t nwp_ecdsa(sl_si91x_ecdsa_config_t &config, uint8_t *output);
sl_status_t nwp_hmac(const sl_si91x_hmac_config_t &config, uint8_t *output);
sl_status_t nwp_sha(uint8_t sha_mode, const uint8_t *msg, uint16_t msg_length, uint8_t *digest);
sl_status_t nwp_wrap(sl_si91x_wrap_config_t &config, uint8_t *output);
sl_status_t nwp_trng_random(uint8_t *out, size_t length);

void nwp_firmware_version(sl_wifi_firmware_version_t *version);
void nwp_wifi_mac(sl_mac_address_t *mac);
void nwp_bt_address(uint8_t *address);
