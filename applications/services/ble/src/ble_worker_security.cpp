// Pairing and bonding on the worker thread: the flags of the Security
// Manager's events, in their fixed order within one wake-up.
//
// The bond is saved, and counts as present, only once the central's keys
// have come: a pairing cut off between encryption and the key exchange
// leaves the previous state (and never an accept list of zeros).
#include "ble_worker.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleWorker";
constexpr uint8_t kIoCapabilityNoInputNoOutput = 3;
constexpr uint8_t kMitmRequested = 1;
constexpr uint8_t kLtkReplyPositive = 1;
constexpr uint8_t kLtkReplySecureConnections = 0x80;

void report_connected(BleWorker *worker) {
  worker->on_connection_changed_cb(worker->on_connection_changed_ctx, worker->connected, worker->str_remote_address);
}

void handle_smp_response(BleWorker *worker) {
  VUNO_LOG_I(kTag, "BLEWorkerSmpResponse");
  const int32_t status =
      rsi_ble_smp_pair_response(worker->remote_address, kIoCapabilityNoInputNoOutput, kMitmRequested);
  if (status != 0) VUNO_LOG_W(kTag, "Passkey Status: %lX", static_cast<unsigned long>(status));
  worker->pairing_info_available = 0;
}

void handle_encrypt_started(BleWorker *worker) {
  VUNO_LOG_I(kTag, "BLEWorkerSmpEncryptStarted");
  worker->encrypted = ble_security_get_pairing_data(worker->security_data)->enabled != 0;
}

void handle_ltk_request(BleWorker *worker) {
  VUNO_LOG_I(kTag, "BLEWorkerSmpLtkRequest");
  if (worker->pairing_info_available != 0) {
    const rsi_bt_event_encryption_enabled_t *pairing = ble_security_get_pairing_data(worker->security_data);
    const uint8_t reply = static_cast<uint8_t>(kLtkReplyPositive | pairing->enabled |
                                               (pairing->sc_enable ? kLtkReplySecureConnections : 0));
    const int32_t status = rsi_ble_ltk_req_reply(worker->remote_address, reply, pairing->localltk);
    if (status != 0) {
      // The link will not be encrypted with the bond: the central is not
      // reported as the bonded one.
      VUNO_LOG_W(kTag, "ltk req reply cmd failed with reason = %lx", static_cast<unsigned long>(status));
      return;
    }
    VUNO_LOG_I(kTag, "Paired device");
    report_connected(worker);
    (void)vuno_thread_flags_set(vuno_thread_get_id(worker->thread), BLEWorkerAdjustConnectionRequest);
  } else {
    VUNO_LOG_I(kTag, "Not paired device");
    const int32_t status = rsi_ble_ltk_req_reply(worker->remote_address, 0, nullptr);
    if (status != 0) {
      VUNO_LOG_W(kTag, "ltk negative req reply cmd failed with reason = %lx \n", static_cast<unsigned long>(status));
    }
  }
}

void handle_security_keys(BleWorker *worker) {
  VUNO_LOG_I(kTag, "BLEWorkerSmpSecurityKeys");
  if (!ble_security_rpa_enable(worker->security_data)) return;
  if (ble_security_save_data(worker->security_data)) {
    worker->pairing_info_available = 1;
    VUNO_LOG_I("BleSecurity", "Security data saved");
    report_connected(worker);
    VUNO_LOG_I(kTag, "Security keys saved");
  } else {
    VUNO_LOG_W(kTag, "Failed to save Security");
  }
}

void handle_pairing_failed(BleWorker *worker) {
  VUNO_LOG_I(kTag, "BleWorkerSmpPairingFailed");
  const int32_t status = rsi_ble_disconnect(worker->remote_address);
  if (status != 0) VUNO_LOG_W(kTag, "failed disconnect status = %lx \n", static_cast<unsigned long>(status));
}

}  // namespace

void ble_worker_handle_security(BleWorker *worker, uint32_t flags) {
  if (flags & BLEWorkerSmpResponse) handle_smp_response(worker);
  if (flags & BLEWorkerSmpEncryptStarted) handle_encrypt_started(worker);
  if (flags & BLEWorkerSmpLtkRequest) handle_ltk_request(worker);
  if (flags & BLEWorkerSmpSecurityKeys) handle_security_keys(worker);
  if (flags & BleWorkerSmpPairingFailed) handle_pairing_failed(worker);
}
