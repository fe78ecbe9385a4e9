// Plain types shared by the Wi-Fi calls of the network-processor SDK.
#pragma once

#include <stdint.h>

#include "sl_status.h"

// A Wi-Fi interface: a role bit and a band bit.
typedef uint32_t sl_wifi_interface_t;
#define SL_WIFI_CLIENT_INTERFACE ((sl_wifi_interface_t)1)
#define SL_WIFI_AP_INTERFACE ((sl_wifi_interface_t)2)
#define SL_WIFI_2_4GHZ_INTERFACE ((sl_wifi_interface_t)4)
#define SL_WIFI_CLIENT_2_4GHZ_INTERFACE (SL_WIFI_CLIENT_INTERFACE | SL_WIFI_2_4GHZ_INTERFACE)

typedef struct {
  uint8_t octet[6];
} sl_mac_address_t;

// The network processor's firmware version record.
typedef struct {
  uint8_t chip_id;
  uint8_t rom_id;
  uint8_t major;
  uint8_t minor;
  uint8_t security_version;
  uint8_t patch_num;
  uint8_t customer_id;
  uint16_t build_num;
} sl_wifi_firmware_version_t;

// An event the network processor reports: its group in the low byte, the
// event within the group above it, and SL_WIFI_EVENT_FAIL_INDICATION when
// it reports a failure (its data then starts with the failure status).
typedef uint64_t sl_wifi_event_t;

// A buffer of the driver that carries an event's data.
typedef struct sl_wifi_buffer_s sl_wifi_buffer_t;

typedef sl_status_t (*sl_wifi_event_handler_t)(sl_wifi_event_t event, sl_wifi_buffer_t *buffer);

// --- Station: security, networks, scans ---------------------------------------

typedef enum {
  SL_WIFI_OPEN = 0,
  SL_WIFI_WPA = 1,
  SL_WIFI_WPA2 = 2,
  SL_WIFI_WEP = 3,
  SL_WIFI_WPA_ENTERPRISE = 4,
  SL_WIFI_WPA2_ENTERPRISE = 5,
  SL_WIFI_WPA_WPA2_MIXED = 6,
  SL_WIFI_WPA3 = 7,
  SL_WIFI_WPA3_TRANSITION = 8,
  SL_WIFI_WPA3_ENTERPRISE = 9,
  SL_WIFI_WPA3_TRANSITION_ENTERPRISE = 10,
  SL_WIFI_SECURITY_UNKNOWN = 0xFFFF,
} sl_wifi_security_t;

typedef enum {
  SL_WIFI_DEFAULT_ENCRYPTION = 0,
  SL_WIFI_NO_ENCRYPTION = 1,
  SL_WIFI_WEP_ENCRYPTION = 2,
  SL_WIFI_TKIP_ENCRYPTION = 3,
  SL_WIFI_CCMP_ENCRYPTION = 4,
} sl_wifi_encryption_t;

typedef enum {
  SL_WIFI_BSS_TYPE_INFRASTRUCTURE = 0,
  SL_WIFI_BSS_TYPE_ADHOC = 1,
} sl_wifi_bss_type_t;

// A network name: up to 32 bytes, not NUL-terminated.
typedef struct {
  uint8_t value[32];
  uint8_t length;
} sl_wifi_ssid_t;

// Which credential of the network manager a join uses (sl_net.h).
typedef uint32_t sl_wifi_credential_id_t;

// What sl_wifi_connect joins. Zero fields mean "any": channel 0 any
// channel, an all-zero BSSID any access point of the name.
typedef struct {
  sl_wifi_ssid_t ssid;
  uint16_t channel;
  sl_mac_address_t bssid;
  sl_wifi_bss_type_t bss_type;
  sl_wifi_security_t security;
  sl_wifi_encryption_t encryption;
  uint32_t client_options;
  sl_wifi_credential_id_t credential_id;
} sl_wifi_client_configuration_t;

typedef enum {
  SL_WIFI_SCAN_TYPE_PASSIVE = 0,
  SL_WIFI_SCAN_TYPE_ACTIVE = 1,
  // Every channel of the bitmap, all networks; the results are stored by
  // the driver and read with sl_wifi_get_stored_scan_results.
  SL_WIFI_SCAN_TYPE_EXTENDED = 2,
} sl_wifi_scan_type_t;

typedef struct {
  sl_wifi_scan_type_t type;
  uint32_t flags;
  uint32_t periodic_scan_interval;
  uint16_t channel_bitmap_2g4;  // bit n-1: channel n
  uint32_t channel_bitmap_5g[8];
  uint8_t lp_mode;
} sl_wifi_scan_configuration_t;

// One stored scan record (44 bytes).
typedef struct {
  uint8_t rf_channel;
  uint8_t security_mode;  // sl_wifi_security_t
  uint8_t rssi;           // magnitude in dB: 45 is -45 dBm
  uint8_t network_type;   // 1: infrastructure
  uint8_t ssid[34];       // NUL-padded
  uint8_t bssid[6];
} sl_wifi_extended_scan_result_t;

// What sl_wifi_get_stored_scan_results fills. A null filter passes every
// record; a set one passes the records whose field equals it.
typedef struct {
  sl_wifi_extended_scan_result_t *scan_results;
  uint16_t array_length;
  uint16_t *result_count;
  uint8_t *channel_filter;
  uint8_t *security_mode_filter;
  uint8_t *rssi_filter;
  uint8_t *network_type_filter;
} sl_wifi_extended_scan_result_parameters_t;

// One record of a finished scan as the scan group's callback gets it
// (46 bytes).
typedef struct {
  uint8_t rf_channel;
  uint8_t security_mode;  // sl_wifi_security_t
  uint8_t rssi_val;       // magnitude in dB
  uint8_t network_type;   // 1: infrastructure
  uint8_t ssid[34];       // NUL-padded
  uint8_t bssid[6];
  uint8_t reserved[2];
} sl_wifi_scan_info_t;

// The scan group's completion data: how many records the driver stored,
// followed by those records (the callback's data length covers them).
typedef struct {
  uint32_t scan_count;
  uint32_t reserved;
  sl_wifi_scan_info_t scan_info[];
} sl_wifi_scan_result_t;

// Reconnection behaviour of the station once an association is lost.
typedef struct {
  uint32_t max_retry_attempts;  // 0xFFFFFFFF: without end
  uint32_t scan_interval;       // seconds between tries
  uint32_t beacon_missed_count;  // missed beacons that count as a loss
  uint32_t first_time_retry_enable;
} sl_wifi_advanced_client_configuration_t;

// The station's association as sl_wifi_get_interface_info reports it.
typedef struct {
  uint8_t wlan_state;  // 1 while associated
  uint16_t channel_number;
  uint8_t ssid[34];
  uint8_t mac_address[6];
  uint8_t sec_type;  // sl_wifi_security_t
  uint8_t bssid[6];
} sl_wifi_interface_info_t;

// --- Events and callbacks -----------------------------------------------------

typedef enum {
  SL_WIFI_SCAN_RESULT_EVENTS = 0,
  SL_WIFI_JOIN_EVENTS = 1,
  SL_WIFI_RX_PACKET_EVENTS = 2,
  SL_WIFI_TWT_RESPONSE_EVENTS = 3,
  SL_WIFI_STATS_RESPONSE_EVENTS = 4,
  SL_WIFI_EVENT_GROUP_COUNT = 5,
} sl_wifi_event_group_t;

#define SL_WIFI_EVENT_FAIL_INDICATION ((sl_wifi_event_t)1u << 31)
#define SL_WIFI_EVENT_GROUP(event) ((sl_wifi_event_group_t)((event) & 0xFFu))

// A scan finished; data: sl_wifi_scan_result_t.
#define SL_WIFI_SCAN_RESULT_EVENT ((sl_wifi_event_t)SL_WIFI_SCAN_RESULT_EVENTS)
// The station's module state changed; data: sl_wifi_module_state_stats_response_t.
#define SL_WIFI_STATS_MODULE_STATE_EVENT ((sl_wifi_event_t)((5u << 16) | SL_WIFI_STATS_RESPONSE_EVENTS))

// Module-state codes (high nibble) and reasons (low seven bits).
#define SL_WIFI_MODULE_STATE_ASSOCIATED 0x80u
#define SL_WIFI_MODULE_STATE_UNASSOCIATED 0x90u
#define SL_WIFI_MODULE_REASON_NO_AP_RESPONSE 1u
#define SL_WIFI_MODULE_REASON_AUTHENTICATION_REJECTED 2u
#define SL_WIFI_MODULE_REASON_AP_NOT_FOUND 3u
#define SL_WIFI_MODULE_REASON_USER_DEASSOCIATION 6u

typedef struct __attribute__((packed)) {
  uint32_t timestamp;  // ms since the network processor booted
  uint8_t state_code;
  uint8_t reason_code;
  uint8_t channel;
  uint8_t rssi;  // magnitude in dB
  uint8_t bssid[6];
} sl_wifi_module_state_stats_response_t;

// A callback of one event group, on the driver's event thread
// "si91x_async_rx_event". `data` is valid only during the call.
typedef sl_status_t (*sl_wifi_callback_function_t)(sl_wifi_event_t event, void *data, uint32_t data_length,
                                                   void *optional_arg);

// --- Data frames --------------------------------------------------------------

// A received packet in a driver buffer: a 16-byte descriptor, then the frame.
typedef struct __attribute__((packed)) {
  uint16_t length;  // of the frame after the descriptor
  uint16_t command;
  uint8_t unused[12];
  uint8_t data[];
} sl_wifi_system_packet_t;
