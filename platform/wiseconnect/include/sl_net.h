// The network manager: start and stop of a network interface. The SDK hands
// each call to the hook of the interface's kind; the system defines those
// hooks (sl_net_wifi_client_init and the rest below).
#pragma once

#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// An interface: its kind in the upper bits, its instance in the low two.
typedef uint32_t sl_net_interface_t;
#define SL_NET_WIFI_CLIENT_INTERFACE ((sl_net_interface_t)(1u << 3))
#define SL_NET_WIFI_AP_INTERFACE ((sl_net_interface_t)(1u << 4))
#define SL_NET_INTERFACE_TYPE(interface) ((interface) & ~3u)

typedef uint32_t sl_net_profile_id_t;
#define SL_NET_PROFILE_ID_0 ((sl_net_profile_id_t)0)

typedef uint32_t sl_net_event_t;
typedef sl_status_t (*sl_net_event_handler_t)(sl_net_event_t event, sl_status_t status,
                                              void *data, uint32_t data_length);

// Starts `interface` with `configuration` (for Wi-Fi an
// sl_wifi_device_configuration_t) through the hook of its kind and returns
// the hook's result; SL_STATUS_NOT_SUPPORTED for a kind without hooks.
// As thread-safe and interrupt-safe as the hook it calls (the system's Wi-Fi
// hooks: not thread-safe, not interrupt-safe).
sl_status_t sl_net_init(sl_net_interface_t interface, const void *configuration,
                        void *network_context, sl_net_event_handler_t event_handler);

// Stops `interface` through the hook of its kind; as sl_net_init.
sl_status_t sl_net_deinit(sl_net_interface_t interface);

// Hooks the system supplies, one set per interface kind.
sl_status_t sl_net_wifi_client_init(sl_net_interface_t interface, const void *configuration,
                                    void *network_context, sl_net_event_handler_t event_handler);
sl_status_t sl_net_wifi_client_deinit(sl_net_interface_t interface);
sl_status_t sl_net_wifi_client_up(sl_net_interface_t interface, sl_net_profile_id_t profile_id);
sl_status_t sl_net_wifi_client_down(sl_net_interface_t interface);
sl_status_t sl_net_wifi_ap_init(sl_net_interface_t interface, const void *configuration,
                                void *network_context, sl_net_event_handler_t event_handler);
sl_status_t sl_net_wifi_ap_deinit(sl_net_interface_t interface);
sl_status_t sl_net_wifi_ap_up(sl_net_interface_t interface, sl_net_profile_id_t profile_id);
sl_status_t sl_net_wifi_ap_down(sl_net_interface_t interface);

#ifdef __cplusplus
}
#endif
