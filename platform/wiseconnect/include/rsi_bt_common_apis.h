// Bluetooth calls common to the network processor's BT and BLE stacks.
// Results are SDK statuses (sl_status_t values) in a signed word; 0 is
// success.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Copies the local Bluetooth device address into `resp` (6 bytes, least
// significant byte first, as the radio sends it). SL_STATUS_NULL_POINTER
// without a buffer; otherwise the rules of sl_wifi.h (off, no answer).
// Thread-safe; not interrupt-safe.
int32_t rsi_bt_get_local_device_address(uint8_t *resp);

// Sets the name the network processor's GAP service shows (its Device Name
// characteristic): a zero-terminated text of at most 16 bytes; a longer one
// is refused with SL_STATUS_INVALID_PARAMETER. Thread-safe; not
// interrupt-safe.
int32_t rsi_bt_set_local_name(const uint8_t *local_name);

#ifdef __cplusplus
}
#endif
