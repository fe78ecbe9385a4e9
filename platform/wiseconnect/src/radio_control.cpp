// The region and the WLAN radio's power: one command each.
#include "nwp_link.h"
#include "sl_si91x_radio.h"
#include "sl_wifi_device.h"

extern "C" {

sl_status_t sl_si91x_set_device_region(uint16_t operation_mode, uint8_t band, uint8_t region_code) {
  // Region codes 1 to 7 pass; 0 and 8 are refused before any command is admitted. `band` is only
  // checked here and not forwarded, so 2.4 GHz is implied from here on.
  if (band != SL_WIFI_BAND_MODE_2_4GHZ || region_code < 1 || region_code > 7) return SL_STATUS_INVALID_PARAMETER;
  const sl_status_t admitted = nwp_admit(NwpCommand::SetRegion);
  return admitted != SL_STATUS_OK ? admitted : nwp_set_region(operation_mode, region_code);
}

sl_status_t sl_si91x_disable_radio(void) {
  const sl_status_t admitted = nwp_admit(NwpCommand::DisableRadio);
  return admitted != SL_STATUS_OK ? admitted : nwp_disable_wlan_radio();
}

}  // extern "C"
