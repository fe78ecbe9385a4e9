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

#ifdef __cplusplus
}
#endif
