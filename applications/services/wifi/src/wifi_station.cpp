// The service's side toward the network processor: its start with the
// device's boot configuration, the SDK calls behind the host's requests,
// and the station state that follows the module-state events.
#include <string.h>

#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "wifi_callbacks.h"
#include "wifi_internal.h"

namespace {

constexpr uint32_t kInfoPeriodMs = 15000;
constexpr int kBringUpTries = 3;
constexpr uint32_t kBringUpPauseMs = 250;

constexpr uint32_t kModuleStateEvent = 0x50004;

const sl_wifi_device_configuration_t wifi_config_client = {
    0x31,  // load the NWP firmware
    nullptr,
    SL_WIFI_BAND_MODE_2_4GHZ,
    SL_WIFI_REGION_WORLD_DOMAIN,
    {
        SL_WIFI_CLIENT_MODE,
        SL_WIFI_SYSTEM_WLAN_BLE_MODE,
        0x00200037u,  // feature_bit_map
        0x80000001u,  // tcp_ip_feature_bit_map: no TCP/IP stack on the NWP
        0x81000400u,  // custom_feature_bit_map
        0xA0402080u,  // ext_custom_feature_bit_map
        0xC0000000u,  // bt_feature_bit_map
        0x80000000u,  // ext_tcp_ip_feature_bit_map
        0xE81E1A50u,  // ble_feature_bit_map
        0x00004C02u,  // ble_ext_feature_bit_map
        0x00000001u,  // config_feature_bit_map
    },
    {1, 1, 1},
    0,
    0,
};

const sl_wifi_advanced_client_configuration_t wifi_advanced_client = {
    0xFFFFFFFFu,  // retry a lost association without end
    5,            // seconds between tries
    40,           // missed beacons that count as a loss
    0,
};

Wifi *module_instance = nullptr;

}  // namespace

Wifi *wifi_instance(void) { return module_instance; }

sl_status_t wifi_init_driver(Wifi *instance) {
  vuno_check(module_instance == nullptr);
  module_instance = instance;
  sl_status_t status = sl_net_init(SL_NET_WIFI_CLIENT_INTERFACE, &wifi_config_client, nullptr, nullptr);
  if (status != SL_STATUS_OK) return status;
  status = sl_wifi_set_advanced_client_configuration(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &wifi_advanced_client);
  if (status != SL_STATUS_OK) return status;
  // The service is the standing owner of both groups: a test tool that
  // claims one for its run gives it back to the service when it ends.
  status = wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, wifi_scan_callback, instance);
  if (status != SL_STATUS_OK) return status;
  status = wifi_callbacks_set_owner(SL_WIFI_STATS_RESPONSE_EVENTS, wifi_stats_callback, instance);
  if (status != SL_STATUS_OK) return status;
  sl_mac_address_t mac;
  status = sl_wifi_get_mac_address(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &mac);
  if (status != SL_STATUS_OK) return status;
  memcpy(instance->mac, mac.octet, sizeof instance->mac);
  instance->mac_valid = true;
  wifi_net_tcpip_init(instance, mac.octet);
  return SL_STATUS_OK;
}

void wifi_set_state(Wifi *instance, WifiBackendState state) {
  if (instance->state == state) return;
  instance->state = state;
  vuno_pubsub_publish(instance->event_pubsub, &instance->state);
}

sl_status_t wifi_station_scan(Wifi *instance) {
  sl_wifi_scan_configuration_t configuration = default_wifi_scan_configuration;
  configuration.type = SL_WIFI_SCAN_TYPE_EXTENDED;
  return sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration);
}

sl_status_t wifi_station_connect(Wifi *instance, const WifiCredentials *credentials) {
  const WifiSecurityMode mode = credentials->security_mode;
  sl_wifi_security_t security;
  // Unsupported would be joined as an open network of that name: refuse it
  // before the network processor sees anything.
  if (mode == WifiSecurityModeUnsupported || !wifi_encode_security_mode(mode, &security)) {
    VUNO_LOG_E(WIFI_TAG, "Unsupported security mode: %u", (unsigned)mode);
    return SL_STATUS_NOT_SUPPORTED;
  }
  sl_net_wifi_client_profile_t profile;
  memset(&profile, 0, sizeof profile);
  wifi_encode_ssid(&profile.config.ssid, credentials->ssid);
  profile.config.security = security;
  profile.config.credential_id = wifi_get_credential_id(mode);
  sl_status_t status = sl_net_set_profile(SL_NET_WIFI_CLIENT_INTERFACE, SL_NET_PROFILE_ID_0, &profile);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(WIFI_TAG, "Failed to set Wifi profile: %lX", (unsigned long)status);
    return status;
  }
  if (mode != WifiSecurityModeOpen) {
    status = sl_net_set_credential(SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID, SL_NET_WIFI_PSK,
                                   credentials->passphrase, wifi_passphrase_length(credentials->passphrase));
    if (status != SL_STATUS_OK) {
      VUNO_LOG_E(WIFI_TAG, "Failed to set Wifi passphrase: %lX", (unsigned long)status);
      return status;
    }
  }
  for (int attempt = 0; attempt < kBringUpTries; ++attempt) {
    status = sl_net_up(SL_NET_WIFI_CLIENT_INTERFACE, SL_NET_PROFILE_ID_0);
    if (status == SL_STATUS_OK) {
      wifi_set_state(instance, WifiBackendStateConnected);
      return SL_STATUS_OK;
    }
    vuno_delay_ms(kBringUpPauseMs);
  }
  VUNO_LOG_E(WIFI_TAG, "Failed to bring Wifi interface UP: %lX", (unsigned long)status);
  return status;
}

sl_status_t wifi_station_disconnect(Wifi *instance) {
  const sl_status_t status = sl_net_down(SL_NET_WIFI_CLIENT_INTERFACE);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(WIFI_TAG, "Failed to bring Wifi interface DOWN: %lX", (unsigned long)status);
    return status;
  }
  wifi_set_state(instance, WifiBackendStateDisconnected);
  return SL_STATUS_OK;
}

sl_status_t wifi_scan_callback(sl_wifi_event_t event, void *data, uint32_t length, void *context) {
  Wifi *instance = static_cast<Wifi *>(context);
  vuno_assert(instance != nullptr);
  const bool failed = (event & SL_WIFI_EVENT_FAIL_INDICATION) != 0;
  uint32_t status = 0;
  if (failed) {
    if (data != nullptr && length >= sizeof status) memcpy(&status, data, sizeof status);
    if (status == 0) status = SL_STATUS_FAIL;
  }
  if ((event & ~SL_WIFI_EVENT_FAIL_INDICATION) == SL_WIFI_SCAN_RESULT_EVENT) {
    WifiEvent queued;
    memset(&queued, 0, sizeof queued);
    queued.type = WifiEventTypeScanFinished;
    queued.scan_finished.status = status;
    wifi_put_event(instance, &queued);
  }
  return failed ? SL_STATUS_FAIL : SL_STATUS_OK;
}

sl_status_t wifi_stats_callback(sl_wifi_event_t event, void *data, uint32_t length, void *context) {
  Wifi *instance = static_cast<Wifi *>(context);
  vuno_assert(instance != nullptr);
  if ((event & SL_WIFI_EVENT_FAIL_INDICATION) != 0) return SL_STATUS_FAIL;
  if (event != kModuleStateEvent) return SL_STATUS_OK;
  vuno_assert(data != nullptr && length >= sizeof(sl_wifi_module_state_stats_response_t));
  const sl_wifi_module_state_stats_response_t *record = static_cast<const sl_wifi_module_state_stats_response_t *>(data);
  WifiEvent queued;
  memset(&queued, 0, sizeof queued);
  queued.type = WifiEventTypeModuleStats;
  queued.module_stats.state_code = record->state_code;
  queued.module_stats.reason_code = record->reason_code;
  wifi_put_event(instance, &queued);
  return SL_STATUS_OK;
}

void wifi_module_stats_event_handler(Wifi *instance, const WifiModuleStatsEvent *event) {
  const uint8_t kind = event->state_code & 0xF0;
  const uint8_t reason = event->reason_code & 0x7F;
  if (kind == 0x80) {
    switch (instance->state) {
      case WifiBackendStateReconnecting:
        wifi_net_tcpip_netif_up(instance);
        wifi_set_state(instance, WifiBackendStateConnected);
        break;
      case WifiBackendStateDisconnected:
        VUNO_LOG_W(WIFI_TAG, "Association while disconnected");
        break;
      default:
        break;
    }
    vuno_event_loop_timer_start(instance->info_timer, vuno_ms_to_ticks(kInfoPeriodMs));
    vuno_event_loop_pend_callback(instance->event_loop, wifi_backend_info_callback, instance);
    return;
  }
  if (kind != 0x90) {
    VUNO_LOG_T(WIFI_TAG, "Module state: 0x%hhX, reason: 0x%hhX", kind, reason);
    return;
  }
  switch (reason) {
    case 1:
    case 16:
      if (instance->state == WifiBackendStateConnected) {
        wifi_set_state(instance, WifiBackendStateReconnecting);
        wifi_net_tcpip_netif_down(instance);
      }
      VUNO_LOG_D(WIFI_TAG, "No response from AP, current state: %d", instance->state);
      break;
    case 2:
    case 8:
      if (instance->state == WifiBackendStateReconnecting) {
        VUNO_LOG_W(WIFI_TAG, "AP credentials were changed, disconnecting");
        wifi_set_state(instance, WifiBackendStateDisconnected);
      } else {
        VUNO_LOG_T(WIFI_TAG, "Authentication error");
      }
      break;
    case 3:
      if (instance->state == WifiBackendStateReconnecting) wifi_set_state(instance, WifiBackendStateDisconnected);
      VUNO_LOG_D(WIFI_TAG, "AP not found, current state: %d", instance->state);
      break;
    case 6:
      // After the host's own Disconnect the state is Disconnected already;
      // only a deassociation the service did not ask for is worth a word.
      if (instance->state != WifiBackendStateDisconnected) {
        VUNO_LOG_W(WIFI_TAG, "Deassociation by user request while disconnected");
      }
      break;
    default:
      VUNO_LOG_E(WIFI_TAG, "BUG: Unhandled reason code 0x%hhX, please report", reason);
      break;
  }
  vuno_event_loop_timer_stop(instance->info_timer);
  vuno_event_loop_pend_callback(instance->event_loop, wifi_backend_info_callback, instance);
}
