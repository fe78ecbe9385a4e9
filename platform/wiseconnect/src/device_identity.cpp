// What the network processor tells about itself.
#include "nwp_link.h"
#include "rsi_bt_common_apis.h"
#include "sl_wifi.h"

// The null check comes before admission, so a bad call never reaches the network processor.
// nwp_firmware_version returns nothing, so nwp_admit is the only source of an error; on one,
// `version` stays unwritten.
sl_status_t sl_wifi_get_firmware_version(sl_wifi_firmware_version_t *version) {
  if (version == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::FirmwareVersion);
  if (admitted != SL_STATUS_OK) return admitted;
  nwp_firmware_version(version);
  return SL_STATUS_OK;
}

sl_status_t sl_wifi_get_mac_address(sl_wifi_interface_t interface, sl_mac_address_t *mac) {
  if (mac == nullptr) return SL_STATUS_NULL_POINTER;
  // A bit test, not equality: an interface value with further bits beside the client bit still
  // passes.
  if ((interface & SL_WIFI_CLIENT_INTERFACE) == 0) return SL_STATUS_NOT_SUPPORTED;
  const sl_status_t admitted = nwp_admit(NwpCommand::MacAddress);
  if (admitted != SL_STATUS_OK) return admitted;
  nwp_wifi_mac(mac);
  return SL_STATUS_OK;
}

// `resp` comes without a length, so the caller must provide room for the whole address.
int32_t rsi_bt_get_local_device_address(uint8_t *resp) {
  if (resp == nullptr) return static_cast<int32_t>(SL_STATUS_NULL_POINTER);
  const sl_status_t admitted = nwp_admit(NwpCommand::BtAddress);
  if (admitted != SL_STATUS_OK) return static_cast<int32_t>(admitted);
  nwp_bt_address(resp);
  return 0;
}
