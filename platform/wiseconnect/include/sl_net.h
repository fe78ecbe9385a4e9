// The network manager: start and stop of a network interface. The SDK hands
// each call to the hook of the interface's kind; the system defines those
// hooks (sl_net_wifi_client_init and the rest below).
#pragma once

#include <stdint.h>

#include "sl_status.h"
#include "sl_wifi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// An interface: its kind in the upper bits, its instance in the low two.
typedef uint32_t sl_net_interface_t;
#define SL_NET_WIFI_CLIENT_INTERFACE ((sl_net_interface_t)(1u << 3))
#define SL_NET_WIFI_AP_INTERFACE ((sl_net_interface_t)(1u << 4))
// The first instance of the Wi-Fi client kind.
#define SL_NET_WIFI_CLIENT_1_INTERFACE (SL_NET_WIFI_CLIENT_INTERFACE | 0u)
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

// --- Profiles and credentials ---------------------------------------------------
//
// The network manager keeps one Wi-Fi client profile per profile id (0 and
// 1) and one credential per credential id (0 to 3), in the driver's memory;
// a credential is wiped when it is replaced.

#define SL_NET_PROFILE_ID_1 ((sl_net_profile_id_t)1)

typedef uint32_t sl_net_credential_id_t;
#define SL_NET_NO_CREDENTIAL_ID ((sl_net_credential_id_t)0)
#define SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID ((sl_net_credential_id_t)1)

typedef enum {
  SL_NET_INVALID_CREDENTIAL_TYPE = 0,
  SL_NET_WIFI_PSK = 1,  // a pass phrase (8..63 characters) or a 64-digit key
  SL_NET_WIFI_PMK = 2,
  SL_NET_WIFI_WEP = 3,
} sl_net_credential_type_t;

// The longest credential the manager keeps.
#define SL_NET_CREDENTIAL_MAX_LENGTH 64u

typedef enum {
  SL_IP_MANAGEMENT_STATIC_IP = 0,
  SL_IP_MANAGEMENT_DHCP = 1,
} sl_ip_management_t;

typedef struct {
  sl_ip_management_t mode;
  uint32_t type;  // 0: none
} sl_net_ip_configuration_t;

typedef struct {
  sl_wifi_client_configuration_t config;
  sl_net_ip_configuration_t ip;
  uint32_t priority;
} sl_net_wifi_client_profile_t;
typedef sl_net_wifi_client_profile_t sl_net_profile_t;

// Stores `profile` as `profile_id` of `interface` (the Wi-Fi client kind).
// SL_STATUS_INVALID_PARAMETER for another id, SL_STATUS_NOT_SUPPORTED for
// another kind. Thread-safe; not interrupt-safe.
sl_status_t sl_net_set_profile(sl_net_interface_t interface, sl_net_profile_id_t profile_id,
                               const sl_net_profile_t *profile);

// Copies the stored profile into `profile`; SL_STATUS_NOT_FOUND when none
// was stored. Thread-safe; not interrupt-safe.
sl_status_t sl_net_get_profile(sl_net_interface_t interface, sl_net_profile_id_t profile_id,
                               sl_net_profile_t *profile);

// Stores `length` bytes of `credential` as `id` (1 to 3; 0 is "none").
// SL_STATUS_INVALID_PARAMETER for another id, an unknown type or more than
// SL_NET_CREDENTIAL_MAX_LENGTH bytes. Thread-safe; not interrupt-safe.
sl_status_t sl_net_set_credential(sl_net_credential_id_t id, sl_net_credential_type_t type, const void *credential,
                                  uint32_t length);

// Brings `interface` up with its profile `profile_id` through the hook of
// its kind, on the calling thread, and returns the hook's result; as
// thread-safe as the hook.
sl_status_t sl_net_up(sl_net_interface_t interface, sl_net_profile_id_t profile_id);

// Takes `interface` down through the hook of its kind; as sl_net_up.
sl_status_t sl_net_down(sl_net_interface_t interface);

// The stored credential `id` for the driver's join: its bytes and length,
// or SL_STATUS_NOT_FOUND. Thread-safe; not interrupt-safe.
sl_status_t sli_net_get_credential(sl_net_credential_id_t id, sl_net_credential_type_t *type, uint8_t *out,
                                   uint32_t *length);

#ifdef __cplusplus
}
#endif
