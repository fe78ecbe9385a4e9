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

// The local name as rsi_bt_get_local_name answers it: `name_len` bytes of
// `name`, zero-terminated.
typedef struct {
  uint8_t name_len;
  uint8_t name[17];
} rsi_bt_resp_get_local_name_t;

// Copies the name the GAP service shows into `bt_resp_get_local_name`.
// Thread-safe; not interrupt-safe.
int32_t rsi_bt_get_local_name(rsi_bt_resp_get_local_name_t *bt_resp_get_local_name);

// The signal strength (dBm) of the link to the central at
// `remote_dev_address` (6 bytes), into `resp`; RSI_ERROR_BLE_NOT_CONNECTED
// (0x4E0C) when no central is connected under that address. Thread-safe;
// not interrupt-safe.
int32_t rsi_bt_get_rssi(const uint8_t *remote_dev_address, int8_t *resp);

#ifdef __cplusplus
}
#endif
