// "wifi_cli_test wifi_scan": one scan whose outcome the SDK's scan callback
// copies into a buffer of the tool, then its table.
//
// The scan group is claimed from the Wi-Fi callback dispatcher for the
// scan's time only and released before the buffer is: a result that comes
// after the time-out reaches the group's owner (the Wi-Fi service), never
// released memory. The wait sleeps a tick at a time, so threads below the
// command's priority keep running while it waits.
#include <stdio.h>
#include <string.h>

#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "wifi_callbacks.h"
#include "wifi_cli_internal.h"

namespace {

constexpr uint32_t kMaxResults = 16;
constexpr size_t kBufferSize = sizeof(sl_wifi_scan_result_t) + kMaxResults * sizeof(sl_wifi_scan_info_t);
static_assert(kBufferSize == 744, "the scan result buffer");

volatile bool scan_results_complete = false;
volatile sl_status_t callback_status = SL_STATUS_OK;

// A network's name as the terminal may show it: up to 32 bytes, each byte
// that is not printable ASCII (control and escape bytes, bytes of other
// encodings) replaced by '?', so that a name from the air cannot drive the
// operator's terminal.
void printable_ssid(const uint8_t (&ssid)[34], char (&out)[33]) {
  size_t n = 0;
  for (; n < 32 && ssid[n] != 0; n++) out[n] = ssid[n] >= 0x20 && ssid[n] < 0x7F ? static_cast<char>(ssid[n]) : '?';
  out[n] = '\0';
}

}  // namespace

sl_status_t scan_callback_handler(sl_wifi_event_t event, void *result, uint32_t result_length, void *context) {
  if ((event & SL_WIFI_EVENT_FAIL_INDICATION) != 0) {
    uint32_t status = SL_STATUS_FAIL;
    if (result != nullptr && result_length >= sizeof status) memcpy(&status, result, sizeof status);
    callback_status = status;
    scan_results_complete = true;
    return SL_STATUS_FAIL;
  }
  sl_wifi_scan_result_t *records = static_cast<sl_wifi_scan_result_t *>(result);
  if (records->scan_count > kMaxResults) records->scan_count = kMaxResults;
  size_t length = sizeof(sl_wifi_scan_result_t) + records->scan_count * sizeof(sl_wifi_scan_info_t);
  // Never more than the SDK handed over.
  if (length > result_length) length = result_length;
  memcpy(context, records, length);
  scan_results_complete = true;
  return SL_STATUS_OK;
}

sl_status_t show_scan_results(const sl_wifi_scan_result_t *result) {
  if (result == nullptr) return SL_STATUS_NULL_POINTER;
  printf("%lu scan results:\r\n", (unsigned long)result->scan_count);
  if (result->scan_count != 0) printf("\r\n   %s %24s %s", "SSID", "SECURITY", "NETWORK");
  printf("%12s %12s %s\r\n", "BSSID", "CHANNEL", "RSSI");
  for (uint32_t i = 0; i < result->scan_count && i < kMaxResults; i++) {
    const sl_wifi_scan_info_t &info = result->scan_info[i];
    char ssid[33];
    printable_ssid(info.ssid, ssid);
    printf("%-24s %4u,  %4u, ", ssid, info.security_mode, info.network_type);
    printf("  %02x:%02x:%02x:%02x:%02x:%02x, %4u,  -%u\r\n", info.bssid[0], info.bssid[1], info.bssid[2],
           info.bssid[3], info.bssid[4], info.bssid[5], info.rf_channel, info.rssi_val);
  }
  printf("End");
  return SL_STATUS_OK;
}

sl_status_t wifi_scan_command_handler(const console_args_t *) {
  callback_status = SL_STATUS_OK;
  scan_results_complete = false;
  sl_wifi_scan_configuration_t configuration = default_wifi_scan_configuration;
  sl_wifi_scan_result_t *buffer = static_cast<sl_wifi_scan_result_t *>(memmgr_calloc(1, kBufferSize));
  WifiCallbackClaim *claim = wifi_callbacks_claim(SL_WIFI_SCAN_RESULT_EVENTS, scan_callback_handler, buffer);
  sl_status_t status = sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration);
  if (status != SL_STATUS_IN_PROGRESS) {
    wifi_callbacks_release(claim);
    memmgr_free(buffer);
    return status;
  }
  puts("Scanning...\r");
  const uint32_t start = vuno_get_tick();
  while (!scan_results_complete && vuno_get_tick() - start <= WIFI_CLI_SCAN_TIMEOUT_TICKS) vuno_delay_tick(1);
  wifi_callbacks_release(claim);
  if (scan_results_complete) {
    status = callback_status;
    (void)show_scan_results(buffer);
  } else {
    status = SL_STATUS_TIMEOUT;
  }
  memmgr_free(buffer);
  return status;
}
