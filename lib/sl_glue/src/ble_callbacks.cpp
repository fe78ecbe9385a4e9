// The BLE callback dispatcher: a standing owner and a small table of
// claims ordered by age; the newest live claim, else the owner, gets each
// event of the GAP, extended GAP and GATT groups.
//
// The table is guarded by a kernel critical section (short, no blocking).
// A release cannot take back a call already running, so the dispatcher
// marks the claim whose callback runs (`in_call`) and a release of that
// claim waits a tick at a time until the call has returned. The wait is
// not a lock, so a callback that logs cannot deadlock with a releasing
// thread that does the same. All events come from the one event thread,
// so one mark suffices.
#include "ble_callbacks.h"

#include <stdint.h>

#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

struct BleCallbackClaim {
  bool used;
  uint32_t order;  // larger: newer
  BleCallbacks callbacks;
};

namespace {

BleCallbacks owner;
BleCallbackClaim claims[BLE_CALLBACKS_MAX_CLAIMS];
uint32_t next_order = 1;
BleCallbackClaim *volatile in_call = nullptr;
VunoThreadId volatile calling_thread = nullptr;

// The callbacks of the moment, marked as running; call `done` after.
BleCallbacks begin() {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  BleCallbackClaim *newest = nullptr;
  for (BleCallbackClaim &claim : claims) {
    if (claim.used && (newest == nullptr || claim.order > newest->order)) newest = &claim;
  }
  const BleCallbacks current = newest != nullptr ? newest->callbacks : owner;
  in_call = newest;
  calling_thread = vuno_thread_get_current_id();
  __vuno_critical_exit(info);
  return current;
}

void done() {
  in_call = nullptr;
  calling_thread = nullptr;
}

// Calls the entry `pick` chooses from the callbacks of the moment.
template <typename Pick, typename... Args>
void forward(Pick pick, Args... args) {
  const BleCallbacks current = begin();
  const auto callback = pick(current);
  if (callback != nullptr) callback(args...);
  done();
}

#define BLE_FORWARD(entry) [](const BleCallbacks &c) { return c.entry; }

void on_adv_report(rsi_ble_event_adv_report_t *e) { forward(BLE_FORWARD(gap.adv_report), e); }
void on_connect(rsi_ble_event_conn_status_t *e) { forward(BLE_FORWARD(gap.connect), e); }
void on_disconnect(rsi_ble_event_disconnect_t *e, uint16_t reason) {
  forward(BLE_FORWARD(gap.disconnect), e, reason);
}
void on_phy_update(rsi_ble_event_phy_update_t *e) { forward(BLE_FORWARD(gap.phy_update), e); }
void on_data_length_update(rsi_ble_event_data_length_update_t *e) {
  forward(BLE_FORWARD(gap.data_length_update), e);
}
void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *e) { forward(BLE_FORWARD(gap.enhance_connect), e); }
void on_directed_adv_report(rsi_ble_event_adv_report_t *e) { forward(BLE_FORWARD(gap.directed_adv_report), e); }
void on_conn_update(rsi_ble_event_conn_update_t *e, uint16_t status) {
  forward(BLE_FORWARD(gap.conn_update_complete), e, status);
}
void on_remote_conn_params_request(rsi_ble_event_remote_conn_param_req_t *e, uint16_t status) {
  forward(BLE_FORWARD(gap.remote_conn_params_request), e, status);
}

void on_remote_features(rsi_ble_event_remote_features_t *e) { forward(BLE_FORWARD(gap_extended.remote_features), e); }
void on_more_data_request(rsi_ble_event_le_dev_buf_ind_t *e) {
  forward(BLE_FORWARD(gap_extended.more_data_request), e);
}

void on_write(uint16_t id, rsi_ble_event_write_t *e) { forward(BLE_FORWARD(gatt.write), id, e); }
void on_mtu(rsi_ble_event_mtu_t *e) { forward(BLE_FORWARD(gatt.mtu), e); }
void on_indication_confirmation(uint16_t status, rsi_ble_set_att_resp_t *e) {
  forward(BLE_FORWARD(gatt.indication_confirmation), status, e);
}
void on_error_response(uint16_t status, rsi_ble_event_error_resp_t *e) {
  forward(BLE_FORWARD(gatt.error_response), status, e);
}
void on_prepare_write(uint16_t id, rsi_ble_event_prepare_write_t *e) {
  forward(BLE_FORWARD(gatt.prepare_write), id, e);
}
void on_execute_write(uint16_t id, rsi_ble_execute_write_t *e) { forward(BLE_FORWARD(gatt.execute_write), id, e); }
void on_char_services_response(uint16_t status, rsi_ble_resp_char_services_t *e) {
  forward(BLE_FORWARD(gatt.char_services_response), status, e);
}
void on_att_desc_response(uint16_t status, rsi_ble_resp_att_descs_t *e) {
  forward(BLE_FORWARD(gatt.att_desc_response), status, e);
}

#undef BLE_FORWARD

void register_dispatcher() {
  rsi_ble_gap_register_callbacks(on_adv_report, on_connect, on_disconnect, on_phy_update, on_data_length_update,
                                 on_enhance_connect, on_directed_adv_report, on_conn_update,
                                 on_remote_conn_params_request);
  rsi_ble_gap_extended_register_callbacks(on_remote_features, on_more_data_request);
  rsi_ble_gatt_register_callbacks(on_write, on_mtu, on_indication_confirmation, on_error_response, on_prepare_write,
                                  on_execute_write, on_char_services_response, on_att_desc_response);
}

}  // namespace

extern "C" {

void ble_callbacks_set_owner(const BleCallbacks *callbacks) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  owner = callbacks != nullptr ? *callbacks : BleCallbacks{};
  __vuno_critical_exit(info);
  register_dispatcher();
}

BleCallbackClaim *ble_callbacks_claim(const BleCallbacks *callbacks) {
  vuno_check(callbacks != nullptr);
  BleCallbackClaim *taken = nullptr;
  const __VunoCriticalInfo info = __vuno_critical_enter();
  for (BleCallbackClaim &claim : claims) {
    if (!claim.used) {
      claim = {true, next_order++, *callbacks};
      taken = &claim;
      break;
    }
  }
  __vuno_critical_exit(info);
  vuno_check(taken != nullptr);
  register_dispatcher();
  return taken;
}

void ble_callbacks_release(BleCallbackClaim *claim) {
  if (claim == nullptr) return;
  vuno_check(claim >= claims && claim < claims + BLE_CALLBACKS_MAX_CLAIMS && claim->used);
  const __VunoCriticalInfo info = __vuno_critical_enter();
  claim->used = false;
  __vuno_critical_exit(info);
  if (calling_thread == vuno_thread_get_current_id()) return;  // from its own callback
  while (in_call == claim) vuno_delay_tick(1);
}

}  // extern "C"
