// The host's requests, the scan's completion and the backend information.
#include <string.h>

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "wifi_internal.h"

namespace {

typedef sl_status_t (*WifiRequestHandler)(Wifi *instance, const WifiRequest *request, WifiResponse *response);

sl_status_t wifi_init_request_handler(Wifi *instance, const WifiRequest *request, WifiResponse *response) {
  VUNO_LOG_D(WIFI_TAG, "Init");
  sl_mac_address_t mac;
  const sl_status_t status = sl_wifi_get_mac_address(SL_WIFI_CLIENT_INTERFACE, &mac);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(WIFI_TAG, "Failed to get MAC address: %lX", (unsigned long)status);
    return status;
  }
  memcpy(response->mac, mac.octet, sizeof response->mac);
  return SL_STATUS_OK;
}

sl_status_t wifi_scan_request_handler(Wifi *instance, const WifiRequest *request, WifiResponse *response) {
  VUNO_LOG_D(WIFI_TAG, "Scan");
  const sl_status_t status = wifi_station_scan(instance);
  if (status == SL_STATUS_IN_PROGRESS) {
    instance->scan_in_progress = true;
    return status;
  }
  VUNO_LOG_E(WIFI_TAG, "Failed to initiate scan: %lX", (unsigned long)status);
  // A start that reports success without starting is no scan: the host
  // must not wait for an answer that never comes, nor take it for one.
  return status == SL_STATUS_OK ? SL_STATUS_FAIL : status;
}

sl_status_t wifi_connect_request_handler(Wifi *instance, const WifiRequest *request, WifiResponse *response) {
  VUNO_LOG_D(WIFI_TAG, "Connect");
  return wifi_station_connect(instance, &request->connect.credentials);
}

sl_status_t wifi_disconnect_request_handler(Wifi *instance, const WifiRequest *request, WifiResponse *response) {
  VUNO_LOG_D(WIFI_TAG, "Disconnect");
  return wifi_station_disconnect(instance);
}

const WifiRequestHandler wifi_request_handlers[WifiRequestTypeMax] = {
    wifi_init_request_handler,
    wifi_scan_request_handler,
    wifi_connect_request_handler,
    wifi_disconnect_request_handler,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

void wifi_request_received_event_handler(Wifi *instance, const WifiRequest *request) {
  WifiResponse response;
  memset(&response, 0, sizeof response);
  const WifiRequestHandler handler = request->type < WifiRequestTypeMax ? wifi_request_handlers[request->type] : nullptr;
  // A type without a handler is answered, and nothing else is done.
  const sl_status_t status = handler != nullptr ? handler(instance, request, &response) : SL_STATUS_NOT_SUPPORTED;
  if (status == SL_STATUS_IN_PROGRESS) return;  // the scan's end answers
  response.type = request->type;
  response.status = wifi_decode_sl_status(status);
  wifi_send_response(instance, &response);
}

void wifi_scan_finished_event_handler(Wifi *instance, const WifiScanFinishedEvent *event) {
  if (!instance->scan_in_progress) {
    VUNO_LOG_W(WIFI_TAG, "BUG: Unexpected scan response from NWP");
    return;
  }
  instance->scan_in_progress = false;
  WifiResponse response;
  memset(&response, 0, sizeof response);
  response.type = WifiRequestTypeScan;
  response.status = wifi_decode_sl_status(event->status);
  if (response.status != WifiStatusOk) {
    VUNO_LOG_E(WIFI_TAG, "Scan finished with error: 0x%lX", (unsigned long)event->status);
    wifi_send_response(instance, &response);
    return;
  }
  sl_wifi_extended_scan_result_t *records = static_cast<sl_wifi_extended_scan_result_t *>(
      memmgr_calloc(WIFI_SCAN_RESULTS_MAX, sizeof(sl_wifi_extended_scan_result_t)));
  uint16_t count = 0;
  sl_wifi_extended_scan_result_parameters_t parameters;
  memset(&parameters, 0, sizeof parameters);
  parameters.scan_results = records;
  parameters.array_length = WIFI_SCAN_RESULTS_MAX;
  parameters.result_count = &count;
  const sl_status_t status = sl_wifi_get_stored_scan_results(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &parameters);
  if (status != SL_STATUS_OK) {
    count = 0;
  } else if (count > WIFI_SCAN_RESULTS_MAX) {
    count = WIFI_SCAN_RESULTS_MAX;
  }
  for (uint16_t n = 0; n < count; ++n) {
    WifiScanResult &entry = response.scan.data[n];
    strncpy(entry.ssid, reinterpret_cast<const char *>(records[n].ssid), sizeof entry.ssid);
    entry.security_mode = wifi_decode_security_mode(records[n].security_mode);
    entry.rssi = records[n].rssi;
  }
  response.status = wifi_decode_sl_status(status);
  response.scan.count = static_cast<uint8_t>(count);
  sli_wifi_flush_scan_results_database();
  memmgr_free(records);
  wifi_send_response(instance, &response);
}

void wifi_backend_info_callback(void *context) {
  Wifi *instance = static_cast<Wifi *>(context);
  vuno_assert(instance != nullptr);
  WifiResponse response;
  memset(&response, 0, sizeof response);
  response.type = WifiRequestTypeBackendInfo;
  response.backend_info.state = instance->state;
  sl_status_t status = SL_STATUS_OK;
  if (instance->state == WifiBackendStateConnected) {
    sl_wifi_interface_info_t info;
    int32_t rssi = 0;
    memset(&info, 0, sizeof info);
    status = sl_wifi_get_interface_info(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &info);
    if (status != SL_STATUS_OK) {
      VUNO_LOG_E(WIFI_TAG, "Failed to get wireless info: %lX", (unsigned long)status);
    } else {
      status = sl_wifi_get_signal_strength(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &rssi);
      if (status != SL_STATUS_OK) VUNO_LOG_E(WIFI_TAG, "Failed to get RSSI: %lX", (unsigned long)status);
    }
    if (status == SL_STATUS_OK) {
      memcpy(response.backend_info.bssid, info.bssid, sizeof response.backend_info.bssid);
      response.backend_info.channel = info.channel_number;
      response.backend_info.rssi = rssi;
    }
  }
  response.status = wifi_decode_sl_status(status);
  wifi_send_response(instance, &response);
}
