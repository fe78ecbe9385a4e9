// The tools' hold on the network processor and the address text.
//
// A tool boots the processor for Wi-Fi and BLE side by side (the BLE tools'
// one configuration) and stops it again on leaving. When the services run
// it already, the tool borrows it: it leaves it running, keeps the local
// name the services gave it and sets that name again on leaving, so the
// services find the processor as they left it.
#include <stdio.h>
#include <string.h>

#include "ble_coex_configuration.h"
#include "ble_per_internal.h"
#include "sl_wifi.h"
#include "vuno/log.h"

namespace ble_per {

sl_status_t nwp_hold_start(NwpHold *hold, const char *tag) {
  *hold = {};
  const sl_status_t status = sl_wifi_init(&ble_coex_device_configuration, nullptr, sl_wifi_default_event_handler);
  if (status == SL_STATUS_OK) {
    hold->started_nwp = true;
  } else if (status == SL_STATUS_ALREADY_INITIALIZED) {
    VUNO_LOG_I(tag, "Network processor already running");
    return SL_STATUS_OK;
  }
  return status;
}

int32_t nwp_hold_set_name(NwpHold *hold, const char *name) {
  if (!hold->started_nwp && !hold->name_saved) {
    const int32_t status = rsi_bt_get_local_name(&hold->saved_name);
    if (status != 0) return status;
    hold->name_saved = true;
  }
  return rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(name));
}

sl_status_t nwp_hold_release(NwpHold *hold) {
  sl_status_t status = SL_STATUS_OK;
  if (hold->started_nwp) {
    status = sl_wifi_deinit();
  } else if (hold->name_saved) {
    char name[sizeof hold->saved_name.name + 1] = {};
    memcpy(name, hold->saved_name.name,
           hold->saved_name.name_len < sizeof hold->saved_name.name ? hold->saved_name.name_len
                                                                    : sizeof hold->saved_name.name);
    (void)rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(name));
  }
  *hold = {};
  return status;
}

void address_text(const uint8_t *address, char *text) {
  snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", address[5], address[4], address[3], address[2], address[1],
           address[0]);
}

}  // namespace ble_per
