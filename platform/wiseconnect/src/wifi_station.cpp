// The station's calls: the driver's checks, then the command.
#include <string.h>

#include "driver_threads.h"
#include "nwp_link.h"
#include "sl_net.h"
#include "sl_wifi.h"

namespace {

bool client(sl_wifi_interface_t interface) { return (interface & SL_WIFI_CLIENT_INTERFACE) != 0; }

// Checks the interface and admits `command`: true when it runs, else false
// with the answer (an injected fault may answer success without running).
bool admit(sl_wifi_interface_t interface, NwpCommand command, sl_status_t *answer) {
  if (!client(interface)) return *answer = SL_STATUS_NOT_SUPPORTED, false;
  return nwp_admitted(command, answer);
}

// Wipes a copy of a secret; the compiler may not drop the stores.
void wipe(void *data, size_t size) {
  volatile uint8_t *bytes = static_cast<volatile uint8_t *>(data);
  while (size-- != 0) *bytes++ = 0;
}

}  // namespace

const sl_wifi_scan_configuration_t default_wifi_scan_configuration = {
    SL_WIFI_SCAN_TYPE_ACTIVE,
    0,
    0,
    0xFFFF,
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    0,
};

sl_status_t sl_wifi_set_advanced_client_configuration(sl_wifi_interface_t interface,
                                                      const sl_wifi_advanced_client_configuration_t *configuration) {
  if (configuration == nullptr) return SL_STATUS_NULL_POINTER;
  sl_status_t answer;
  if (!admit(interface, NwpCommand::WifiReconnectConfig, &answer)) return answer;
  return nwp_wifi_set_reconnect(*configuration);
}

sl_status_t sl_wifi_start_scan(sl_wifi_interface_t interface, const sl_wifi_ssid_t *optional_ssid,
                               const sl_wifi_scan_configuration_t *configuration) {
  if (configuration == nullptr) return SL_STATUS_NULL_POINTER;
  if (optional_ssid != nullptr && optional_ssid->length > sizeof optional_ssid->value) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  sl_status_t answer;
  if (!admit(interface, NwpCommand::WifiScan, &answer)) return answer;
  return nwp_wifi_scan(*configuration, optional_ssid);
}

sl_status_t sl_wifi_connect(sl_wifi_interface_t interface, const sl_wifi_client_configuration_t *configuration,
                            uint32_t timeout_ms) {
  if (configuration == nullptr) return SL_STATUS_NULL_POINTER;
  if (!client(interface)) return SL_STATUS_NOT_SUPPORTED;
  if (configuration->ssid.length == 0 || configuration->ssid.length > sizeof configuration->ssid.value) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  NwpJoinRequest request = {};
  request.ssid = configuration->ssid;
  request.bssid = configuration->bssid;
  request.channel = configuration->channel;
  request.security = configuration->security;
  if (configuration->security != SL_WIFI_OPEN && configuration->credential_id != SL_NET_NO_CREDENTIAL_ID) {
    sl_net_credential_type_t type;
    const sl_status_t found =
        sli_net_get_credential(configuration->credential_id, &type, request.psk, &request.psk_length);
    if (found != SL_STATUS_OK) return SL_STATUS_INVALID_PARAMETER;
  }
  const uint32_t token = driver_command_begin();
  sl_status_t status;
  bool started = false;
  if (nwp_admitted(NwpCommand::WifiJoin, &status)) {
    status = nwp_wifi_join(request, token);
    started = status == SL_STATUS_OK;
  }
  wipe(request.psk, sizeof request.psk);
  if (started) {
    status = driver_command_wait(token, timeout_ms);
    if (status == SL_STATUS_TIMEOUT) nwp_wifi_join_abandon(token);
  }
  driver_command_end();
  return status;
}

sl_status_t sl_wifi_disconnect(sl_wifi_interface_t interface) {
  sl_status_t answer;
  if (!admit(interface, NwpCommand::WifiDisconnect, &answer)) return answer;
  return nwp_wifi_disconnect();
}

sl_status_t sl_wifi_get_interface_info(sl_wifi_interface_t interface, sl_wifi_interface_info_t *info) {
  if (info == nullptr) return SL_STATUS_NULL_POINTER;
  sl_status_t answer;
  if (!admit(interface, NwpCommand::WifiInterfaceInfo, &answer)) return answer;
  return nwp_wifi_interface_info(info);
}

sl_status_t sl_wifi_get_signal_strength(sl_wifi_interface_t interface, int32_t *rssi) {
  if (rssi == nullptr) return SL_STATUS_NULL_POINTER;
  sl_status_t answer;
  if (!admit(interface, NwpCommand::WifiSignalStrength, &answer)) return answer;
  return nwp_wifi_signal_strength(rssi);
}
