// The BLE GAP callback dispatcher: a standing owner and a small table of
// claims ordered by age; the newest live claim, else the owner, gets each
// event.
//
// The table is guarded by a kernel critical section (short, no blocking).
// A release cannot take back a call already running, so the dispatcher
// marks the claim whose callback runs (`in_call`) and a release of that
// claim waits a tick at a time until the call has returned. The wait is
// not a lock, so a callback that logs cannot deadlock with a releasing
// thread that does the same.
#include "ble_gap_callbacks.h"

#include <stdint.h>

#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

struct BleGapCallbackClaim {
  bool used;
  uint32_t order;  // larger: newer
  BleGapCallbacks callbacks;
};

namespace {

BleGapCallbacks owner;
BleGapCallbackClaim claims[BLE_GAP_CALLBACKS_MAX_CLAIMS];
uint32_t next_order = 1;
BleGapCallbackClaim *volatile in_call = nullptr;
VunoThreadId volatile calling_thread = nullptr;

// The callbacks of the moment, marked as running; call `done` after.
BleGapCallbacks begin() {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  BleGapCallbackClaim *newest = nullptr;
  for (BleGapCallbackClaim &claim : claims) {
    if (claim.used && (newest == nullptr || claim.order > newest->order)) newest = &claim;
  }
  const BleGapCallbacks current = newest != nullptr ? newest->callbacks : owner;
  in_call = newest;
  calling_thread = vuno_thread_get_current_id();
  __vuno_critical_exit(info);
  return current;
}

void done() {
  in_call = nullptr;
  calling_thread = nullptr;
}

void on_adv_report(rsi_ble_event_adv_report_t *event) {
  const BleGapCallbacks c = begin();
  if (c.adv_report) c.adv_report(event);
  done();
}

void on_connect(rsi_ble_event_conn_status_t *event) {
  const BleGapCallbacks c = begin();
  if (c.connect) c.connect(event);
  done();
}

void on_disconnect(rsi_ble_event_disconnect_t *event, uint16_t reason) {
  const BleGapCallbacks c = begin();
  if (c.disconnect) c.disconnect(event, reason);
  done();
}

void on_phy_update(rsi_ble_event_phy_update_t *event) {
  const BleGapCallbacks c = begin();
  if (c.phy_update) c.phy_update(event);
  done();
}

void on_data_length_update(rsi_ble_event_data_length_update_t *event) {
  const BleGapCallbacks c = begin();
  if (c.data_length_update) c.data_length_update(event);
  done();
}

void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *event) {
  const BleGapCallbacks c = begin();
  if (c.enhance_connect) c.enhance_connect(event);
  done();
}

void on_directed_adv_report(rsi_ble_event_adv_report_t *event) {
  const BleGapCallbacks c = begin();
  if (c.directed_adv_report) c.directed_adv_report(event);
  done();
}

void on_conn_update(rsi_ble_event_conn_update_t *event, uint16_t status) {
  const BleGapCallbacks c = begin();
  if (c.conn_update_complete) c.conn_update_complete(event, status);
  done();
}

void on_remote_conn_params_request(rsi_ble_event_remote_conn_param_req_t *event, uint16_t status) {
  const BleGapCallbacks c = begin();
  if (c.remote_conn_params_request) c.remote_conn_params_request(event, status);
  done();
}

void register_dispatcher() {
  rsi_ble_gap_register_callbacks(on_adv_report, on_connect, on_disconnect, on_phy_update, on_data_length_update,
                                 on_enhance_connect, on_directed_adv_report, on_conn_update,
                                 on_remote_conn_params_request);
}

}  // namespace

extern "C" {

void ble_gap_callbacks_set_owner(const BleGapCallbacks *callbacks) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  owner = callbacks != nullptr ? *callbacks : BleGapCallbacks{};
  __vuno_critical_exit(info);
  register_dispatcher();
}

BleGapCallbackClaim *ble_gap_callbacks_claim(const BleGapCallbacks *callbacks) {
  vuno_check(callbacks != nullptr);
  BleGapCallbackClaim *taken = nullptr;
  const __VunoCriticalInfo info = __vuno_critical_enter();
  for (BleGapCallbackClaim &claim : claims) {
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

void ble_gap_callbacks_release(BleGapCallbackClaim *claim) {
  if (claim == nullptr) return;
  vuno_check(claim >= claims && claim < claims + BLE_GAP_CALLBACKS_MAX_CLAIMS && claim->used);
  const __VunoCriticalInfo info = __vuno_critical_enter();
  claim->used = false;
  __vuno_critical_exit(info);
  if (calling_thread == vuno_thread_get_current_id()) return;  // from its own callback
  while (in_call == claim) vuno_delay_tick(1);
}

}  // extern "C"
