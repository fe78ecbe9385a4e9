// The network processor's callbacks (on the driver's event thread): each
// copies its event into the worker and raises the worker's thread flag;
// nothing else runs here. And the network processor's set-up at Init.
#include <string.h>

#include "ble_callbacks.h"
#include "ble_worker.h"
#include "vuno/check.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleWorker";
const char kDefaultName[] = "YARO Pad";

BleWorker *running_worker() { return ble_worker_is_running() ? ble_worker_instance : nullptr; }

void raise(BleWorker *worker, uint32_t flags) {
  (void)vuno_thread_flags_set(vuno_thread_get_id(worker->thread), flags);
}

void keep_address(BleWorker *worker, const uint8_t *address) {
  memcpy(worker->remote_address, address, RSI_DEV_ADDR_LEN);
  ble_worker_address_text(address, worker->str_remote_address);
}

void on_adv_report(rsi_ble_event_adv_report_t *) {
  if (BleWorker *worker = running_worker()) raise(worker, BLEWorkerEvtAdvReport);
}

void on_connect(rsi_ble_event_conn_status_t *) {}

void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  keep_address(worker, event->dev_addr);
  raise(worker, BLEWorkerEvtConnected);
}

void on_disconnect(rsi_ble_event_disconnect_t *event, uint16_t) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  keep_address(worker, event->dev_addr);
  raise(worker, BLEWorkerEvtDisconnected);
}

void on_phy_update(rsi_ble_event_phy_update_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->phy_update = *event;
  raise(worker, BLEWorkerEvtPhyUpdateComplete);
}

void on_data_length_update(rsi_ble_event_data_length_update_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->data_length_update = *event;
  raise(worker, BLEWorkerEvtDataLengthChange);
}

void on_conn_update(rsi_ble_event_conn_update_t *event, uint16_t) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->conn_update = *event;
  memcpy(worker->remote_address, event->dev_addr, RSI_DEV_ADDR_LEN);
  raise(worker, BLEWorkerEvtConnUpdate);
}

void on_remote_conn_params_request(rsi_ble_event_remote_conn_param_req_t *, uint16_t status) {
  VUNO_LOG_W(kTag, "rsi_ble_on_remote_conn_params_request: %04X", status);
}

void on_directed_adv_report(rsi_ble_event_adv_report_t *) {
  VUNO_LOG_W(kTag, "rsi_ble_on_directed_adv_report_event");
}

void on_remote_features(rsi_ble_event_remote_features_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->remote_features = *event;
  raise(worker, BLEWorkerEvtReceiveRemoteFeatures);
}

void on_more_data_req(rsi_ble_event_le_dev_buf_ind_t *) {
  if (BleWorker *worker = running_worker()) raise(worker, BLEWorkerEvtMoreDataReq);
}

void on_write(uint16_t, rsi_ble_event_write_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->write = *event;
  raise(worker, BLEWorkerEvtWrite);
}

void on_mtu(rsi_ble_event_mtu_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->mtu = *event;
  raise(worker, BLEWorkerEvtMtu);
}

void on_indication_confirmation(uint16_t status, rsi_ble_set_att_resp_t *) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  if (status != 0) VUNO_LOG_W(kTag, "Indicate_CB: %d", status);
  raise(worker, BLEWorkerEvtIndicateConfirm);
}

void on_error_resp(uint16_t status, rsi_ble_event_error_resp_t *event) {
  VUNO_LOG_W(kTag, "Status: %04X, err: %04X, handle: %04X", status, event->error, event->handle);
}

void on_prepare_write(uint16_t event_id, rsi_ble_event_prepare_write_t *) {
  VUNO_LOG_W(kTag, "Prep: %04X", event_id);
}

void on_execute_write(uint16_t event_id, rsi_ble_execute_write_t *) { VUNO_LOG_W(kTag, "Exec: %04X", event_id); }

void on_char_services_resp(uint16_t status, rsi_ble_resp_char_services_t *) {
  VUNO_LOG_W(kTag, "rsi_ble_on_char_services_resp status: %04X", status);
}

void on_att_desc_resp(uint16_t, rsi_ble_resp_att_descs_t *) { VUNO_LOG_W(kTag, "rsi_ble_on_att_desc_resp_t"); }

void on_smp_request(rsi_bt_event_smp_req_t *) { VUNO_LOG_W(kTag, "rsi_ble_on_smp_request"); }

void on_smp_response(rsi_bt_event_smp_resp_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->smp_response = *event;
  raise(worker, BLEWorkerSmpResponse);
}

void on_smp_passkey(rsi_bt_event_smp_passkey_t *) { VUNO_LOG_W(kTag, "rsi_ble_on_smp_passkey"); }

void on_smp_failed(uint16_t, rsi_bt_event_smp_failed_t *) {
  if (BleWorker *worker = running_worker()) raise(worker, BleWorkerSmpPairingFailed);
}

void on_encrypt_started(uint16_t, rsi_bt_event_encryption_enabled_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  ble_security_set_pairing_data(worker->security_data, event);
  raise(worker, BLEWorkerSmpEncryptStarted);
}

void on_sc_passkey(rsi_bt_event_sc_passkey_t *) {}

void on_ltk_request(rsi_bt_event_le_ltk_request_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  worker->ltk_request = *event;
  raise(worker, BLEWorkerSmpLtkRequest);
}

void on_security_keys(rsi_bt_event_le_security_keys_t *event) {
  BleWorker *worker = running_worker();
  if (worker == nullptr) return;
  ble_security_set_rpa_data(worker->security_data, event);
  raise(worker, BLEWorkerSmpSecurityKeys);
}

void on_cli_smp_response(rsi_bt_event_smp_resp_t *) { VUNO_LOG_W(kTag, "ble_on_cli_smp_response_event"); }

void on_sc_method(rsi_bt_event_sc_method_t *) { VUNO_LOG_W(kTag, "rsi_ble_on_sc_method"); }

}  // namespace

void ble_worker_register_callbacks(void) {
  // Through the dispatcher: a test tool that takes the processor for a
  // while hands these events back here when it ends.
  static const BleCallbacks callbacks = {
      {on_adv_report, on_connect, on_disconnect, on_phy_update, on_data_length_update, on_enhance_connect,
       on_directed_adv_report, on_conn_update, on_remote_conn_params_request},
      {on_remote_features, on_more_data_req},
      {on_write, on_mtu, on_indication_confirmation, on_error_resp, on_prepare_write, on_execute_write,
       on_char_services_resp, on_att_desc_resp},
  };
  ble_callbacks_set_owner(&callbacks);
  rsi_ble_smp_register_callbacks(on_smp_request, on_smp_response, on_smp_passkey, on_smp_failed, on_encrypt_started,
                                 on_sc_passkey, on_ltk_request, on_security_keys, on_cli_smp_response, on_sc_method);
}

void ble_hw_config(BleWorker *worker) {
  worker->pairing_info_available = ble_security_init(worker->security_data) ? 1 : 0;
  uint8_t address[RSI_DEV_ADDR_LEN] = {};
  const int32_t status = rsi_bt_get_local_device_address(address);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Get local device address failed = 0x%08lx", static_cast<unsigned long>(status));
    vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  char text[18];
  ble_worker_address_text(address, text);
  VUNO_LOG_I(kTag, "Local device address %s", text);
  ble_worker_register_callbacks();
  const int32_t named = rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(kDefaultName));
  if (named != 0) {
    VUNO_LOG_W(kTag, "Failed to set default local name, error code : 0x%08lx", static_cast<unsigned long>(named));
  }
  ble_advertise_print_data(worker->advertise);
  const int32_t random = rsi_ble_set_random_address_with_value(address);
  if (random != 0) VUNO_LOG_W(kTag, "Failed to set address: %08lX", static_cast<unsigned long>(random));
}
