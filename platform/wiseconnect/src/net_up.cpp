// sl_net_up and sl_net_down hand over to the system's hooks of the
// interface's kind.
#include "sl_net.h"

// `profile_id` is passed on unchecked; the hook has to look it up and deal with an unknown one.
sl_status_t sl_net_up(sl_net_interface_t interface, sl_net_profile_id_t profile_id) {
  switch (SL_NET_INTERFACE_TYPE(interface)) {
    case SL_NET_WIFI_CLIENT_INTERFACE: return sl_net_wifi_client_up(interface, profile_id);
    case SL_NET_WIFI_AP_INTERFACE: return sl_net_wifi_ap_up(interface, profile_id);
    default: return SL_STATUS_NOT_SUPPORTED;
  }
}

// Takes no profile: the hook learns only which interface goes down. Other interface types are
// refused without calling a hook.
sl_status_t sl_net_down(sl_net_interface_t interface) {
  switch (SL_NET_INTERFACE_TYPE(interface)) {
    case SL_NET_WIFI_CLIENT_INTERFACE: return sl_net_wifi_client_down(interface);
    case SL_NET_WIFI_AP_INTERFACE: return sl_net_wifi_ap_down(interface);
    default: return SL_STATUS_NOT_SUPPORTED;
  }
}
