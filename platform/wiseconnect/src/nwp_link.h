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
#include "sl_wifi_rf_test.h"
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
  WifiReconnectConfig,  // sl_wifi_set_advanced_client_configuration
  WifiScan,             // the start of a scan
  WifiScanComplete,     // its end: a fault fails the scan's completion event
  WifiScanResults,      // sl_wifi_get_stored_scan_results
  WifiJoin,             // the start of a join (its answer: the join's outcome)
  WifiDisconnect,
  WifiInterfaceInfo,
  WifiSignalStrength,
  WifiSendFrame,
  NetSetProfile,     // the network manager's own calls: faults only
  NetGetProfile,
  NetSetCredential,
  RfTransmitStart,  // the radio's test and calibration calls (sl_wifi_rf_test.h)
  RfTransmitStop,
  RfAntenna,
  RfStatsStart,
  RfStatsStop,
  CalibrationWrite,
  CalibrationRead,
  FrequencyOffset,
  EvmOffset,
  EvmWrite,
  DpdCalibration,
  SetRegion,     // sl_si91x_set_device_region
  DisableRadio,  // sl_si91x_disable_radio
  Count,
};

// Whether the network processor takes `command` now: SL_STATUS_OK, or the
// status it answers instead (off, not answering, an injected fault). Every
// command below is admitted first; Boot is admitted while off.
sl_status_t nwp_admit(NwpCommand command);

// The same for calls whose injected fault may also be a success that does
// nothing: true when `command` runs; otherwise false with the answer in
// `answer` (0 included).
bool nwp_admitted(NwpCommand command, sl_status_t *answer);

bool nwp_is_running();
sl_status_t nwp_boot(const sl_wifi_device_configuration_t *configuration);
void nwp_power_off();
// The region of the radio's channels and power; the WLAN radio off until
// the next power-off.
sl_status_t nwp_set_region(uint16_t operation_mode, uint8_t region_code);
sl_status_t nwp_disable_wlan_radio();

sl_status_t nwp_flash_read(uint32_t address, size_t length, uint8_t *out);
sl_status_t nwp_flash_program(uint32_t address, const uint8_t *data, uint32_t length);
sl_status_t nwp_flash_erase(uint32_t address, uint32_t length);

sl_status_t nwp_aes(const sl_si91x_aes_config_t &config, uint8_t *output);
sl_status_t nwp_ecdsa(sl_si91x_ecdsa_config_t &config, uint8_t *output);
sl_status_t nwp_hmac(const sl_si91x_hmac_config_t &config, uint8_t *output);
sl_status_t nwp_sha(uint8_t sha_mode, const uint8_t *msg, uint16_t msg_length, uint8_t *digest);
sl_status_t nwp_wrap(sl_si91x_wrap_config_t &config, uint8_t *output);
sl_status_t nwp_trng_random(uint8_t *out, size_t length);

// --- Wi-Fi station ----------------------------------------------------------

// The network processor's interrupt line to the application core: raised
// whenever an answer, an event or a received frame waits in its mailbox.
inline constexpr unsigned kNwpIrqLine = 74;

struct NwpJoinRequest {
  sl_wifi_ssid_t ssid;
  sl_mac_address_t bssid;  // all zero: any
  uint16_t channel;        // 0: any
  sl_wifi_security_t security;
  uint8_t psk[64];
  uint32_t psk_length;
};

sl_status_t nwp_wifi_set_reconnect(const sl_wifi_advanced_client_configuration_t &configuration);
// SL_STATUS_IN_PROGRESS once started; the end is a WifiScanDone event.
sl_status_t nwp_wifi_scan(const sl_wifi_scan_configuration_t &configuration, const sl_wifi_ssid_t *ssid);
// The last finished scan's records, in the radio's order; returns how many
// there are (only `capacity` are copied).
size_t nwp_wifi_scan_records(sl_wifi_extended_scan_result_t *out, size_t capacity);
// SL_STATUS_OK once the join has started; its outcome is the answer with
// `token`.
sl_status_t nwp_wifi_join(const NwpJoinRequest &request, uint32_t token);
// The caller stopped waiting for join `token`: it is abandoned.
void nwp_wifi_join_abandon(uint32_t token);
sl_status_t nwp_wifi_disconnect();
sl_status_t nwp_wifi_interface_info(sl_wifi_interface_info_t *info);
sl_status_t nwp_wifi_signal_strength(int32_t *rssi);
sl_status_t nwp_wifi_send_frame(const uint8_t *frame, uint16_t length);

// --- Radio tests and calibration (sl_wifi_rf_test.h) -------------------------

sl_status_t nwp_rf_transmit_start(const sl_si91x_request_tx_test_info_t &info);
sl_status_t nwp_rf_transmit_stop();
sl_status_t nwp_rf_set_antenna(sl_wifi_antenna_t antenna);
// SL_STATUS_IN_PROGRESS once started; reports follow as WifiStatsReport events.
sl_status_t nwp_rf_stats_start(uint16_t channel);
sl_status_t nwp_rf_stats_stop();
sl_status_t nwp_rf_calibration_write(const sl_si91x_calibration_write_t &data);
sl_status_t nwp_rf_calibration_read(uint8_t target, sl_si91x_calibration_read_t *out);
sl_status_t nwp_rf_frequency_offset(int32_t offset_khz);
sl_status_t nwp_rf_evm_offset(const sl_si91x_evm_offset_t &offset);
sl_status_t nwp_rf_evm_write(const sl_si91x_evm_write_t &data);
sl_status_t nwp_rf_dpd_calibration(uint16_t power_index);

// --- Mailbox (the network processor to the driver) --------------------------

// The answer to a command that completes later (a join).
struct NwpAnswer {
  uint32_t token;
  sl_status_t status;
};

enum class NwpEventKind : uint8_t {
  WifiScanDone,     // status: the scan's outcome
  WifiModuleState,  // module_state
  WifiStatsReport,  // stats: one report of the receive statistics
  Ble,              // one BLE event waits (nwp_ble_take_event)
};

struct NwpEvent {
  NwpEventKind kind;
  sl_status_t status;
  sl_wifi_module_state_stats_response_t module_state;
  sl_wifi_async_stats_response_t stats;
};

// The longest frame the network processor passes on.
inline constexpr size_t kNwpMaxFrame = 1518;

// Each takes the oldest item of its kind; false when there is none.
bool nwp_take_answer(NwpAnswer *answer);
bool nwp_take_event(NwpEvent *event);
bool nwp_take_frame(uint8_t *out, uint16_t *length);  // `out` holds kNwpMaxFrame
// What waits: answers or frames (the command engine's work), events (the
// event thread's work).
bool nwp_answers_or_frames_waiting();
bool nwp_events_waiting();

void nwp_firmware_version(sl_wifi_firmware_version_t *version);
void nwp_wifi_mac(sl_mac_address_t *mac);
void nwp_bt_address(uint8_t *address);
