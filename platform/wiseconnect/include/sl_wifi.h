// Start and stop of the network processor, and what it tells about itself.
//
// None of these calls may be made from an interrupt: each is a command to the
// network processor and waits for its answer. While the network processor is
// off (before sl_wifi_init, after sl_wifi_deinit) every command other than
// sl_wifi_init answers SL_STATUS_NOT_INITIALIZED; one that does not answer
// gives SL_STATUS_TIMEOUT.
#pragma once

#include "sl_status.h"
#include "sl_wifi_device.h"
#include "sl_wifi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The driver's own state; the system passes none.
typedef struct sl_wifi_device_context_s sl_wifi_device_context_t;

// Boots the network processor with `configuration` (boot option LOAD_NWP_FW;
// the operating mode of its boot_config) and starts the driver. Results:
// SL_STATUS_OK once it runs; SL_STATUS_ALREADY_INITIALIZED when it already
// runs (nothing changes); SL_STATUS_NULL_POINTER without a configuration;
// SL_STATUS_NOT_SUPPORTED for another boot option or an operating mode the
// network processor does not know. `device_context` may be null; the event
// handler receives the network processor's events.
// Not thread-safe (one thread starts and stops the network processor); not
// interrupt-safe.
sl_status_t sl_wifi_init(const sl_wifi_device_configuration_t *configuration,
                         sl_wifi_device_context_t *device_context,
                         sl_wifi_event_handler_t event_handler);

// Stops the driver and powers the network processor off. SL_STATUS_OK, or
// SL_STATUS_NOT_INITIALIZED when it was off. Not thread-safe; not
// interrupt-safe.
sl_status_t sl_wifi_deinit(void);

// The driver's default event handler, for callers that handle no events
// themselves: accepts every event. Thread-safe; interrupt-safe.
sl_status_t sl_wifi_default_event_handler(sl_wifi_event_t event, sl_wifi_buffer_t *buffer);

// Copies the network processor's firmware version record into `version`.
// Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_get_firmware_version(sl_wifi_firmware_version_t *version);

// Copies the station MAC address into `mac`. `interface` must be a client
// interface (SL_WIFI_CLIENT_INTERFACE, with or without a band bit);
// SL_STATUS_NOT_SUPPORTED otherwise. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_get_mac_address(sl_wifi_interface_t interface, sl_mac_address_t *mac);

// --- Station ------------------------------------------------------------------
//
// The calls below take SL_WIFI_CLIENT_INTERFACE, with or without the band bit
// (SL_WIFI_CLIENT_2_4GHZ_INTERFACE), and answer SL_STATUS_NOT_SUPPORTED for
// another interface. None may be made from an interrupt.

// Sets how the station reconnects after a lost association (retries, their
// interval, the beacons missed before a loss). Thread-safe; not
// interrupt-safe.
sl_status_t sl_wifi_set_advanced_client_configuration(sl_wifi_interface_t interface,
                                                      const sl_wifi_advanced_client_configuration_t *configuration);

// The configuration the SDK scans with by default: active, every 2.4 GHz
// channel (bitmap 0xFFFF), every 5 GHz bitmap bit set, no periodic interval,
// flags 0, low-power mode off.
extern const sl_wifi_scan_configuration_t default_wifi_scan_configuration;

// Starts a scan for all networks (`optional_ssid` null) or for one name.
// SL_STATUS_IN_PROGRESS when it has started: it ends later with a
// SL_WIFI_SCAN_RESULT_EVENT to the scan group's callback on the event
// thread; the driver stores its records for sl_wifi_get_stored_scan_results
// before the callback runs. SL_STATUS_BUSY while a scan runs.
// Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_start_scan(sl_wifi_interface_t interface, const sl_wifi_ssid_t *optional_ssid,
                               const sl_wifi_scan_configuration_t *configuration);

// Copies the stored records that pass the filters, in the radio's order,
// up to array_length of them, and sets *result_count. Thread-safe; not
// interrupt-safe.
sl_status_t sl_wifi_get_stored_scan_results(sl_wifi_interface_t interface,
                                            sl_wifi_extended_scan_result_parameters_t *parameters);

// Forgets the stored records. Thread-safe; not interrupt-safe.
void sli_wifi_flush_scan_results_database(void);

// Joins the network of `configuration` with the credential it names
// (sl_net_set_credential), waiting up to `timeout_ms` for the association:
// SL_STATUS_OK once associated; SL_STATUS_SI91X_NO_AP_FOUND,
// SL_STATUS_SI91X_AUTHENTICATION_FAILURE (pass phrase rejected),
// SL_STATUS_SI91X_SECURITY_MISMATCH (the access point's security differs),
// SL_STATUS_TIMEOUT (the join is abandoned), SL_STATUS_INVALID_STATE while
// associated, SL_STATUS_INVALID_PARAMETER for an empty name or a pass
// phrase a secured network cannot take. The answer comes through the
// driver's command engine, never through the event thread. Thread-safe (one
// join at a time; another answers SL_STATUS_BUSY); not interrupt-safe.
sl_status_t sl_wifi_connect(sl_wifi_interface_t interface, const sl_wifi_client_configuration_t *configuration,
                            uint32_t timeout_ms);

// Leaves the network and stops reconnecting. SL_STATUS_NOT_READY when the
// station is neither associated nor reconnecting. Thread-safe; not
// interrupt-safe.
sl_status_t sl_wifi_disconnect(sl_wifi_interface_t interface);

// The present association (SL_STATUS_NOT_READY when there is none).
// Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_get_interface_info(sl_wifi_interface_t interface, sl_wifi_interface_info_t *info);

// The access point's signal strength in dBm (negative). SL_STATUS_NOT_READY
// when not associated. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_get_signal_strength(sl_wifi_interface_t interface, int32_t *rssi);

// Registers `function` (with `optional_arg`) for the events of `group`,
// replacing an earlier one; null removes it. `data_buffer` is not used.
// Callbacks run on the event thread "si91x_async_rx_event". Thread-safe;
// not interrupt-safe.
sl_status_t sli_wifi_set_callback(sl_wifi_event_group_t group, sl_wifi_callback_function_t function,
                                  void *data_buffer, void *optional_arg);

// Sends one Ethernet frame (no check sequence) through the associated
// access point. SL_STATUS_NOT_READY when not associated;
// SL_STATUS_INVALID_PARAMETER for a frame shorter than its header or longer
// than 1518 bytes. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_send_raw_data_frame(sl_wifi_interface_t interface, const void *data, uint16_t data_length);

#ifdef __cplusplus
}
#endif
