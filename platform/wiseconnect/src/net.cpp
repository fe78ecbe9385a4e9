// The network manager's start and stop, handed to the system's hooks.
#include "sl_net.h"

// Picks the hook by the interface's type alone, but hands on the full `interface` value. The
// hook's status goes back unchanged, so a failure seen here is the hook's own, except for the
// default case.
sl_status_t sl_net_init(sl_net_interface_t interface, const void *configuration,
                        void *network_context, sl_net_event_handler_t event_handler) {
  switch (SL_NET_INTERFACE_TYPE(interface)) {
    case SL_NET_WIFI_CLIENT_INTERFACE:
      return sl_net_wifi_client_init(interface, configuration, network_context, event_handler);
    case SL_NET_WIFI_AP_INTERFACE:
      return sl_net_wifi_ap_init(interface, configuration, network_context, event_handler);
    default:
      return SL_STATUS_NOT_SUPPORTED;
  }
}

// Mirrors sl_net_init: a type without a hook gets SL_STATUS_NOT_SUPPORTED and nothing is called.
sl_status_t sl_net_deinit(sl_net_interface_t interface) {
  switch (SL_NET_INTERFACE_TYPE(interface)) {
    case SL_NET_WIFI_CLIENT_INTERFACE: return sl_net_wifi_client_deinit(interface);
    case SL_NET_WIFI_AP_INTERFACE: return sl_net_wifi_ap_deinit(interface);
    default: return SL_STATUS_NOT_SUPPORTED;
  }
}
