// The one dispatcher of the network processor's BLE GAP, extended GAP and
// GATT callbacks: the SDK keeps one set of each, so the system registers
// this dispatcher there and routes every event to the current owner.
//
// The BLE service sets the standing owner. A test tool that takes the
// processor for a while claims the callbacks: every event of the three
// groups goes to the tool (an entry it leaves null drops the event) until
// it releases the claim, then back to whoever had them before (the
// service, or an earlier claim still held). Once a release has returned,
// the released callbacks run no more, so a tool may free what they write
// to.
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

// The callbacks of rsi_ble_gap_extended_register_callbacks.
typedef struct {
  rsi_ble_on_remote_features_t remote_features;
  rsi_ble_on_le_more_data_req_t more_data_request;
} BleGapExtendedCallbacks;

// The callbacks of rsi_ble_gatt_register_callbacks.
typedef struct {
  rsi_ble_on_gatt_write_event_t write;
  rsi_ble_on_mtu_event_t mtu;
  rsi_ble_on_event_indication_confirmation_t indication_confirmation;
  rsi_ble_on_gatt_error_resp_t error_response;
  rsi_ble_on_gatt_prepare_write_event_t prepare_write;
  rsi_ble_on_execute_write_event_t execute_write;
  rsi_ble_on_char_services_resp_t char_services_response;
  rsi_ble_on_att_desc_resp_t att_desc_response;
} BleGattCallbacks;

typedef struct {
  BleGapCallbacks gap;
  BleGapExtendedCallbacks gap_extended;
  BleGattCallbacks gatt;
} BleCallbacks;

typedef struct BleCallbackClaim BleCallbackClaim;

// Makes a copy of `callbacks` the standing owner (null removes it) and
// registers the dispatcher with the SDK. Thread-safe; not interrupt-safe.
void ble_callbacks_set_owner(const BleCallbacks *callbacks);

// Routes every event of the three groups to a copy of `callbacks` until
// the claim is released; the latest claim wins. At most
// BLE_CALLBACKS_MAX_CLAIMS claims are held at once (more is fatal).
// Thread-safe; not interrupt-safe.
#define BLE_CALLBACKS_MAX_CLAIMS 4
BleCallbackClaim *ble_callbacks_claim(const BleCallbacks *callbacks);

// Ends `claim` (null: nothing). Waits a tick at a time while the event
// thread is inside one of the claim's callbacks; called from such a
// callback it returns at once. Thread-safe; not interrupt-safe.
void ble_callbacks_release(BleCallbackClaim *claim);

#ifdef __cplusplus
}
#endif
