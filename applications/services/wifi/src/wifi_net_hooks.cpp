// The system's hooks of the SDK's network manager: the SDK calls them from
// sl_net_init, sl_net_deinit, sl_net_up and sl_net_down, on the caller's
// thread (the Wi-Fi service's for the host's requests).
#include <string.h>

#include "vuno/check.h"
#include "wifi_internal.h"

namespace {

constexpr uint32_t kJoinTimeoutMs = 120000;

// The object the hooks work on. Without the station's MAC the device's
// interface was never made: the hooks refuse instead of reaching for it.
Wifi *usable_instance(sl_status_t *refusal) {
  Wifi *instance = wifi_instance();
  vuno_check(instance != nullptr);
  *refusal = instance->mac_valid ? SL_STATUS_OK : SL_STATUS_NOT_INITIALIZED;
  return instance;
}

}  // namespace

extern "C" {

sl_status_t sl_net_wifi_client_init(sl_net_interface_t interface, const void *configuration, void *network_context,
                                    sl_net_event_handler_t event_handler) {
  return sl_wifi_init(static_cast<const sl_wifi_device_configuration_t *>(configuration), nullptr,
                      sl_wifi_default_event_handler);
}

sl_status_t sl_net_wifi_client_deinit(sl_net_interface_t interface) { return sl_wifi_deinit(); }

sl_status_t sl_net_wifi_client_up(sl_net_interface_t interface, sl_net_profile_id_t profile_id) {
  sl_status_t status;
  Wifi *instance = usable_instance(&status);
  if (status != SL_STATUS_OK) return status;
  sl_net_wifi_client_profile_t profile;
  memset(&profile, 0, sizeof profile);
  status = sl_net_get_profile(SL_NET_WIFI_CLIENT_INTERFACE, profile_id, &profile);
  if (status != SL_STATUS_OK) return status;
  status = sl_wifi_connect(SL_WIFI_CLIENT_INTERFACE, &profile.config, kJoinTimeoutMs);
  if (status == SL_STATUS_OK) wifi_net_tcpip_netif_up(instance);
  return status;
}

sl_status_t sl_net_wifi_client_down(sl_net_interface_t interface) {
  sl_status_t status;
  Wifi *instance = usable_instance(&status);
  if (status != SL_STATUS_OK) return status;
  wifi_net_tcpip_netif_down(instance);
  return sl_wifi_disconnect(SL_WIFI_CLIENT_INTERFACE);
}

sl_status_t sl_net_wifi_ap_init(sl_net_interface_t, const void *, void *, sl_net_event_handler_t) {
  return SL_STATUS_NOT_SUPPORTED;
}

sl_status_t sl_net_wifi_ap_deinit(sl_net_interface_t) { return SL_STATUS_NOT_SUPPORTED; }

sl_status_t sl_net_wifi_ap_up(sl_net_interface_t, sl_net_profile_id_t) { return SL_STATUS_NOT_SUPPORTED; }

sl_status_t sl_net_wifi_ap_down(sl_net_interface_t) { return SL_STATUS_NOT_SUPPORTED; }

}  // extern "C"
