// The one dispatcher of the network processor's BLE GAP callbacks: the SDK
// keeps one set of GAP callbacks, so the system registers this dispatcher
// there and routes every GAP event to the set's current owner.
//
// The BLE service sets the standing owner. A test tool that takes the
// processor for a while claims the set: GAP events go to the tool until it
// releases the claim, then back to whoever had them before (the service, or
// an earlier claim still held). Once a release has returned, the released
// callbacks run no more, so a tool may free what they write to.
//
// Callbacks run on the SDK's event thread ("si91x_async_rx_event") with the
// dispatcher's table not locked. A callback must not wait for a thread that
// is releasing a claim.
#pragma once

#include "rsi_ble_apis.h"

#ifdef __cplusplus
extern "C" {
#endif

// The callbacks of rsi_ble_gap_register_callbacks; any may be null.
typedef struct {
  rsi_ble_on_adv_report_event_t adv_report;
  rsi_ble_on_connect_t connect;
  rsi_ble_on_disconnect_t disconnect;
  rsi_ble_on_phy_update_complete_t phy_update;
  rsi_ble_on_data_length_update_t data_length_update;
  rsi_ble_on_enhance_connect_t enhance_connect;
  rsi_ble_on_directed_adv_report_event_t directed_adv_report;
  rsi_ble_on_conn_update_complete_t conn_update_complete;
  rsi_ble_on_remote_conn_params_request_t remote_conn_params_request;
} BleGapCallbacks;

typedef struct BleGapCallbackClaim BleGapCallbackClaim;

// Makes a copy of `callbacks` the standing owner (null removes it) and
// registers the dispatcher with the SDK. Thread-safe; not interrupt-safe.
void ble_gap_callbacks_set_owner(const BleGapCallbacks *callbacks);

// Routes GAP events to a copy of `callbacks` until the claim is released;
// the latest claim wins. At most BLE_GAP_CALLBACKS_MAX_CLAIMS claims are
// held at once (more is fatal). Thread-safe; not interrupt-safe.
#define BLE_GAP_CALLBACKS_MAX_CLAIMS 4
BleGapCallbackClaim *ble_gap_callbacks_claim(const BleGapCallbacks *callbacks);

// Ends `claim` (null: nothing). Waits a tick at a time while the event
// thread is inside one of the claim's callbacks; called from such a
// callback it returns at once. Thread-safe; not interrupt-safe.
void ble_gap_callbacks_release(BleGapCallbackClaim *claim);

#ifdef __cplusplus
}
#endif
