// Wi-Fi events to the system's callbacks, and the stored scan records.
//
// A finished scan's records are copied into the driver's table before the
// scan group's callback runs, so that sl_wifi_get_stored_scan_results,
// called from any thread after the event, finds them.
#include <string.h>

#include "driver_deliver.h"
#include "driver_threads.h"
#include "sl_wifi.h"
#include "sl_wifi_rf_test.h"

namespace {

struct Registration {
  sl_wifi_callback_function_t function;
  void *optional_arg;
};

Registration registrations[SL_WIFI_EVENT_GROUP_COUNT];

// More than a scan of a busy place finds; the rest are dropped.
constexpr size_t kStoredRecords = 64;
sl_wifi_extended_scan_result_t stored[kStoredRecords];
size_t stored_count = 0;

// What the scan group's callback receives: the count and the records.
alignas(sl_wifi_scan_result_t) uint8_t delivered[sizeof(sl_wifi_scan_result_t) +
                                                 kStoredRecords * sizeof(sl_wifi_scan_info_t)];

Registration registration(sl_wifi_event_group_t group) {
  driver_lock();
  const Registration found = registrations[group];
  driver_unlock();
  return found;
}

bool passes(const uint8_t *filter, uint8_t value) { return filter == nullptr || *filter == value; }

void deliver_scan_done(const NwpEvent &event) {
  const Registration callback = registration(SL_WIFI_SCAN_RESULT_EVENTS);
  if (event.status != SL_STATUS_OK) {
    uint32_t status = event.status;
    if (callback.function != nullptr) {
      (void)callback.function(SL_WIFI_SCAN_RESULT_EVENT | SL_WIFI_EVENT_FAIL_INDICATION, &status, sizeof status,
                              callback.optional_arg);
    }
    return;
  }
  driver_lock();
  const size_t found = nwp_wifi_scan_records(stored, kStoredRecords);
  stored_count = found < kStoredRecords ? found : kStoredRecords;
  // The event thread is the only one that fills it.
  memset(delivered, 0, sizeof delivered);
  sl_wifi_scan_result_t *result = reinterpret_cast<sl_wifi_scan_result_t *>(delivered);
  result->scan_count = static_cast<uint32_t>(stored_count);
  for (size_t n = 0; n < stored_count; ++n) {
    sl_wifi_scan_info_t &info = result->scan_info[n];
    info.rf_channel = stored[n].rf_channel;
    info.security_mode = stored[n].security_mode;
    info.rssi_val = stored[n].rssi;
    info.network_type = stored[n].network_type;
    memcpy(info.ssid, stored[n].ssid, sizeof info.ssid);
    memcpy(info.bssid, stored[n].bssid, sizeof info.bssid);
  }
  const uint32_t length = static_cast<uint32_t>(sizeof(sl_wifi_scan_result_t) + stored_count * sizeof(sl_wifi_scan_info_t));
  driver_unlock();
  if (callback.function != nullptr) {
    (void)callback.function(SL_WIFI_SCAN_RESULT_EVENT, result, length, callback.optional_arg);
  }
}

void deliver_module_state(const NwpEvent &event) {
  const Registration callback = registration(SL_WIFI_STATS_RESPONSE_EVENTS);
  if (callback.function == nullptr) return;
  sl_wifi_module_state_stats_response_t record = event.module_state;
  (void)callback.function(SL_WIFI_STATS_MODULE_STATE_EVENT, &record, sizeof record, callback.optional_arg);
}

void deliver_stats_report(const NwpEvent &event) {
  const Registration callback = registration(SL_WIFI_STATS_RESPONSE_EVENTS);
  if (callback.function == nullptr) return;
  sl_wifi_async_stats_response_t record = event.stats;
  (void)callback.function(SL_WIFI_STATS_ASYNC_EVENT, &record, sizeof record, callback.optional_arg);
}

}  // namespace

void driver_deliver_wifi_event(const NwpEvent &event) {
  switch (event.kind) {
    case NwpEventKind::WifiScanDone: deliver_scan_done(event); return;
    case NwpEventKind::WifiModuleState: deliver_module_state(event); return;
    case NwpEventKind::WifiStatsReport: deliver_stats_report(event); return;
    default: return;
  }
}

sl_status_t sli_wifi_set_callback(sl_wifi_event_group_t group, sl_wifi_callback_function_t function, void *,
                                  void *optional_arg) {
  if (group >= SL_WIFI_EVENT_GROUP_COUNT) return SL_STATUS_INVALID_PARAMETER;
  driver_lock();
  registrations[group] = {function, optional_arg};
  driver_unlock();
  return SL_STATUS_OK;
}

sl_status_t sl_wifi_get_stored_scan_results(sl_wifi_interface_t interface,
                                            sl_wifi_extended_scan_result_parameters_t *parameters) {
  if (parameters == nullptr || parameters->result_count == nullptr) return SL_STATUS_NULL_POINTER;
  if (parameters->scan_results == nullptr && parameters->array_length != 0) return SL_STATUS_NULL_POINTER;
  if ((interface & SL_WIFI_CLIENT_INTERFACE) == 0) return SL_STATUS_NOT_SUPPORTED;
  sl_status_t answer;
  if (!nwp_admitted(NwpCommand::WifiScanResults, &answer)) return answer;
  driver_lock();
  uint16_t copied = 0;
  for (size_t n = 0; n < stored_count && copied < parameters->array_length; ++n) {
    const sl_wifi_extended_scan_result_t &record = stored[n];
    if (!passes(parameters->channel_filter, record.rf_channel) ||
        !passes(parameters->security_mode_filter, record.security_mode) ||
        !passes(parameters->rssi_filter, record.rssi) ||
        !passes(parameters->network_type_filter, record.network_type)) {
      continue;
    }
    parameters->scan_results[copied++] = record;
  }
  driver_unlock();
  *parameters->result_count = copied;
  return SL_STATUS_OK;
}

void sli_wifi_flush_scan_results_database(void) {
  driver_lock();
  memset(stored, 0, sizeof stored);
  stored_count = 0;
  driver_unlock();
}
