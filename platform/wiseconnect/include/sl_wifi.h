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

#ifdef __cplusplus
}
#endif
