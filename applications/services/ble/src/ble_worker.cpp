// The worker's life (init, start, stop), its thread's event handling, and
// the sending and confirming that the service thread calls.
#include "ble_worker.h"

#include <stdio.h>
#include <string.h>

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

BleWorker *ble_worker_instance = nullptr;

namespace {

const char kTag[] = "BleWorker";
const char kDefaultName[] = "YARO Pad";
constexpr uint32_t kWorkerStack = 3072;
constexpr uint32_t kReceiveTimeout = 10000;
constexpr uint32_t kIndicationTimeout = 1000;
constexpr uint32_t kIndicationTries = 4;
constexpr uint32_t kIndicationRetryDelay = 100;
constexpr uint32_t kRetryPhyDelay = 500;
constexpr uint16_t kMaxDataLength = 251;
constexpr uint16_t kMaxDataTime = 17040;
constexpr uint16_t kMaxMtu = 247;
constexpr uint16_t kAppearanceHandleLimit = 30;
constexpr uint16_t kGapAppearance = 0x00C0;
constexpr uint16_t kSubscribedDebugHandle = 0x001D;
constexpr uint16_t kSessionDebugHandle = 0x001F;

void ble_canary_first_pack_callback(void *context) {
  const BleCanaryFirstPackCtx *pack = static_cast<const BleCanaryFirstPackCtx *>(context);
  ble_worker_util_log_payload(pack->handle, pack->chunk_num, pack->data, pack->data_size);
}

void retry_phy(void *) {
  BleWorker *worker = ble_worker_instance;
  if (worker != nullptr && ble_worker_is_running()) {
    (void)vuno_thread_flags_set(vuno_thread_get_id(worker->thread), BLEWorkerEvtDataLengthChange);
  }
}

// Empties a binary semaphore (returns how it was) and, when `give` is set,
// leaves it released.
void set_semaphore(VunoSemaphore *semaphore, bool give) {
  while (vuno_semaphore_acquire(semaphore, 0) == VunoStatusOk) {
  }
  if (give) (void)vuno_semaphore_release(semaphore);
}

void answer_write_with_error(BleWorker *worker, uint16_t handle, uint8_t error) {
  const int32_t status =
      rsi_ble_att_error_response(worker->write.dev_addr, handle, RSI_BLE_ATT_OPCODE_WRITE_REQUEST, error);
  if (status != 0) VUNO_LOG_W(kTag, "Recv fail %08lX", static_cast<unsigned long>(status));
}

void answer_write(BleWorker *worker) {
  const int32_t status = rsi_ble_gatt_write_response(worker->write.dev_addr, 0);
  if (status != 0) VUNO_LOG_W(kTag, "Recv fail %08lX", static_cast<unsigned long>(status));
}

// A write the service cannot take is answered at once with an error, so the
// central's transaction ends and the next write is not held up.
void refuse_write(BleWorker *worker, uint16_t handle, uint8_t error) {
  answer_write_with_error(worker, handle, error);
  (void)vuno_semaphore_release(worker->receive_sem);
}

void handle_value_write(BleWorker *worker, BleServiceEntry *entry, uint16_t handle) {
  BleServiceObject *service = entry->service;
  const uint16_t length = worker->write.length;
  if (!ble_service_lock(service)) {
    refuse_write(worker, handle, RSI_BLE_ATT_ERROR_INSUFFICIENT_RESOURCES);
    return;
  }
  BleCharacteristicObject *c = ble_service_get_char(service, entry->char_index);
  if (ble_characteristic_is_cccd_handle(c, handle)) {
    ble_characteristic_set_cccd_value(c, length > 0 ? worker->write.att_value[0] : 0);
    answer_write(worker);
    if (handle == kSubscribedDebugHandle) VUNO_LOG_W(kTag, "Subscribed!");
    (void)vuno_semaphore_release(worker->receive_sem);
  } else if (length == 0) {
    answer_write(worker);
    (void)vuno_semaphore_release(worker->receive_sem);
  } else if (!worker->encrypted) {
    // The host is told of a central only once its link is encrypted, and
    // takes what reaches it as coming from that central.
    refuse_write(worker, handle, RSI_BLE_ATT_ERROR_INSUFFICIENT_AUTHENTICATION);
  } else {
    worker->rx_pending_handle = handle;
    const uint8_t max_size = c->max_data_size;
    if (ble_characteristic_set_data(c, worker->write.att_value, length)) {
      ble_service_enqueue_run(service);
      if (handle == kSessionDebugHandle) VUNO_LOG_W(kTag, "Session modified!");
    } else {
      worker->rx_pending_handle = 0;
      refuse_write(worker, handle,
                   length > max_size ? RSI_BLE_ATT_ERROR_INVALID_ATTRIBUTE_LENGTH
                                     : RSI_BLE_ATT_ERROR_INSUFFICIENT_RESOURCES);
    }
  }
  (void)ble_service_unlock(service);
}

void handle_write(BleWorker *worker) {
  switch (worker->write.pkt_type) {
    case RSI_BLE_WRITE_CMD: VUNO_LOG_W(kTag, "CMD event"); return;
    case RSI_BLE_WRITE_NOTIFY: VUNO_LOG_W(kTag, "Notification event"); return;
    case RSI_BLE_WRITE_INDICATION: VUNO_LOG_W(kTag, "Indication event"); return;
    case RSI_BLE_WRITE_REQUEST: break;
    default: return;
  }
  const uint16_t handle = worker->write.handle;
  BleServiceEntry *entry = worker->service_dict->get(handle);
  if (entry == nullptr) {
    VUNO_LOG_W(kTag, "Not found: %04X", handle);
    answer_write(worker);
    return;
  }
  if (vuno_semaphore_acquire(worker->receive_sem, kReceiveTimeout) != VunoStatusOk) {
    VUNO_LOG_W(kTag, "receive_sem timeout!");
    answer_write_with_error(worker, handle, RSI_BLE_ATT_ERROR_INSUFFICIENT_RESOURCES);
    return;
  }
  handle_value_write(worker, entry, handle);
}

void clear_subscriptions(BleWorker *worker) {
  worker->service_dict->for_each([](const uint16_t &, BleServiceEntry &entry) {
    if (!ble_service_lock(entry.service)) return;
    ble_characteristic_set_cccd_value(ble_service_get_char(entry.service, entry.char_index), 0);
    (void)ble_service_unlock(entry.service);
  });
}

void handle_connected(BleWorker *worker) {
  VUNO_LOG_I(kTag, "Connected, str_remote_address : %s", worker->str_remote_address);
  worker->state = BleWorkerStateConnected;
  worker->connected = true;
  worker->encrypted = false;
  ble_debug_canary_reset(worker->first_tx_pack_canary);
  ble_debug_canary_reset(worker->first_tx_method_canary);
  ble_debug_canary_reset(worker->indicate_error_canary);
}

void handle_disconnected(BleWorker *worker) {
  VUNO_LOG_I(kTag, "Disconnected, str_remote_address : %s", worker->str_remote_address);
  worker->connected = false;
  worker->encrypted = false;
  if (worker->rx_pending_handle != 0) {
    VUNO_LOG_W(kTag, "Rx confirm not sent!");
    (void)vuno_semaphore_release(worker->receive_sem);
    worker->rx_pending_handle = 0;
  }
  if (worker->tx_pending_handle != 0) {
    VUNO_LOG_W(kTag, "No Tx confirm!");
    (void)vuno_semaphore_release(worker->indication_sem);
    worker->tx_pending_handle = 0;
  }
  clear_subscriptions(worker);
  // The next central starts at the default ATT MTU.
  worker->max_payload_size = BLE_WORKER_DEFAULT_PAYLOAD;
  worker->state = ble_worker_start_advertising(worker->pairing_info_available != 0, worker->security_data,
                                               worker->advertise)
                      ? BleWorkerStateAdvertising
                      : BleWorkerStateError;
  memset(worker->str_remote_address, 0, sizeof worker->str_remote_address);
  worker->on_connection_changed_cb(worker->on_connection_changed_ctx, false, worker->str_remote_address);
}

void handle_data_length_change(BleWorker *worker) {
  if ((worker->remote_features.remote_features[1] & 0x01) == 0) {
    VUNO_LOG_W(kTag, "[BLEWorkerEvtDataLengthChange] 2M Phy not supported");
    return;
  }
  VUNO_LOG_I(kTag, "[BLEWorkerEvtDataLengthChange] rsi_ble_setphy");
  const int32_t status = rsi_ble_setphy(worker->remote_address, 2, 2, 0);
  if (status == 0) {
    const rsi_ble_event_data_length_update_t &d = worker->data_length_update;
    VUNO_LOG_I(kTag, "PHY set done max_tx_octets: %d\r\nMax_tx_time: %d\r\nMax_rx_octets: %d\r\nMax_rx_time: %d",
               d.MaxTxOctets, d.MaxTxTime, d.MaxRxOctets, d.MaxRxTime);
  } else if (status == RSI_ERROR_BLE_NOT_CONNECTED) {
    VUNO_LOG_W(kTag, "Retry setphy");
    (void)vuno_timer_start(worker->retry_phy_timer, kRetryPhyDelay);
  } else {
    VUNO_LOG_W(kTag, "Failed to set phy, error code : 0x%08lx", static_cast<unsigned long>(status));
  }
}

void handle_adjust_connection(BleWorker *worker) {
  if ((worker->remote_features.remote_features[0] & 0x20) == 0) {
    (void)vuno_thread_flags_set(vuno_thread_get_id(worker->thread), BLEWorkerEvtDataLengthChange);
    return;
  }
  VUNO_LOG_I(kTag, "[BLEWorkerReconfigure] rsi_ble_set_data_len");
  const int32_t status = rsi_ble_set_data_len(worker->remote_address, kMaxDataLength, kMaxDataTime);
  if (status == 0) {
    VUNO_LOG_I(kTag, "LEN set done");
  } else {
    VUNO_LOG_W(kTag, "Failed to set data length, error code : 0x%08lx", static_cast<unsigned long>(status));
  }
}

void handle_mtu(BleWorker *worker) {
  uint16_t mtu = worker->mtu.mtu_size;
  VUNO_LOG_I(kTag, "MTU size received from remote device(%s) is %u", worker->str_remote_address, mtu);
  // Below the ATT minimum a chunk would be empty and a send never end.
  if (mtu < BLE_WORKER_DEFAULT_MTU) mtu = BLE_WORKER_DEFAULT_MTU;
  if (mtu > kMaxMtu) mtu = kMaxMtu;
  worker->max_payload_size = static_cast<uint16_t>(mtu - 3);
  VUNO_LOG_I(kTag, "Max payload size: %u", worker->max_payload_size);
  const int32_t status = rsi_ble_set_wo_resp_notify_buf_info(worker->remote_address, 1, 1);
  if (status == 0) {
    VUNO_LOG_I(kTag, "Buffer configuration done for notify and set_att cmds buf mode = %d , max buff count =%d", 1, 1);
  } else {
    VUNO_LOG_W(kTag, "Failed to set the buffer configuration mode, error: 0x%08lx", static_cast<unsigned long>(status));
  }
}

int32_t ble_worker_thread_callback(void *context) {
  BleWorker *worker = static_cast<BleWorker *>(context);
  VUNO_LOG_D(kTag, "Worker Thread Start");
  for (;;) {
    const uint32_t flags = vuno_thread_flags_wait(BLEWorkerEvtAll, VunoFlagWaitAny, VunoWaitForever);
    if (flags & VunoFlagError) continue;
    if (flags & BLEWorkerEvtIndicateConfirm) (void)vuno_semaphore_release(worker->indication_sem);
    if (flags & BLEWorkerEvtWrite) handle_write(worker);
    if (flags & BLEWorkerEvtConnected) handle_connected(worker);
    if (flags & BLEWorkerEvtDisconnected) handle_disconnected(worker);
    if (flags & BLEWorkerEvtReceiveRemoteFeatures) {
      VUNO_LOG_I(kTag, "Feature received is 0x%04X",
                 worker->remote_features.remote_features[0] | (worker->remote_features.remote_features[1] << 8));
    }
    if (flags & BLEWorkerEvtDataLengthChange) handle_data_length_change(worker);
    if (flags & BLEWorkerAdjustConnectionRequest) handle_adjust_connection(worker);
    if (flags & BLEWorkerEvtPhyUpdateComplete) {
      VUNO_LOG_I(kTag, "Tx Phy rate = 0x%x  and Rx Phy rate = 0x%x", worker->phy_update.TxPhy,
                 worker->phy_update.RxPhy);
    }
    if (flags & BLEWorkerEvtConnUpdate) {
      VUNO_LOG_I(kTag,
                 "Connection parameters update completed \r\n Connection interval = %d, Latency = %d, Supervision "
                 "Timeout = %d",
                 worker->conn_update.conn_interval, worker->conn_update.conn_latency, worker->conn_update.timeout);
    }
    if (flags & BLEWorkerEvtMtu) handle_mtu(worker);
    if (flags & BLEWorkerEvtExit) {
      (void)ble_worker_stop_advertising(worker);
      worker->connected = false;
      worker->encrypted = false;
      worker->state = BleWorkerStateIdle;
      return 0;
    }
    ble_worker_handle_security(worker, flags);
  }
}

bool send_chunk(BleWorker *worker, uint16_t handle, const uint8_t *data, uint16_t length, uint8_t cccd_value) {
  if (worker->connected && (cccd_value & BleCccdIndicate)) {
    ble_debug_canary_test_log(worker->first_tx_method_canary, kTag, "INDICATE: %04X", handle);
    // A confirmation that came after an earlier time-out must not count.
    set_semaphore(worker->indication_sem, false);
    worker->tx_pending_handle = handle;
    int32_t status = 0;
    for (uint32_t tries = 0; tries < kIndicationTries; ++tries) {
      status = rsi_ble_indicate_value(worker->remote_address, handle, length, data);
      if (status != RSI_ERROR_BLE_ATT_CMD_IN_PROGRESS) break;
      ble_debug_canary_test_log(worker->indicate_error_canary, kTag, "Indicate retry: %04X", handle);
      vuno_delay_tick(kIndicationRetryDelay);
    }
    if (status != 0) {
      VUNO_LOG_W(kTag, "Indication failed: %08lX", static_cast<unsigned long>(status));
      worker->tx_pending_handle = 0;
      return false;
    }
    if (vuno_semaphore_acquire(worker->indication_sem, kIndicationTimeout) != VunoStatusOk) {
      VUNO_LOG_W(kTag, "Indicate timeout expired");
      worker->tx_pending_handle = 0;
      return false;
    }
    worker->tx_pending_handle = 0;
    return true;
  }
  ble_debug_canary_test_log(worker->first_tx_method_canary, kTag, "SET_VALUE: %04X", handle);
  const int32_t status = rsi_ble_set_local_att_value(handle, length, data);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Send fail %08lX", static_cast<unsigned long>(status));
    return false;
  }
  return true;
}

void reset_worker(BleWorker *worker) {
  worker->state = BleWorkerStateIdle;
  worker->connected = false;
  worker->encrypted = false;
  worker->rx_pending_handle = 0;
  worker->tx_pending_handle = 0;
  worker->max_payload_size = BLE_WORKER_DEFAULT_PAYLOAD;
  set_semaphore(worker->receive_sem, true);
  set_semaphore(worker->indication_sem, false);
  ble_debug_canary_reset(worker->first_tx_pack_canary);
  ble_debug_canary_reset(worker->first_tx_method_canary);
  ble_debug_canary_reset(worker->indicate_error_canary);
  memset(worker->remote_address, 0, sizeof worker->remote_address);
  memset(worker->str_remote_address, 0, sizeof worker->str_remote_address);
  memset(worker->security_data, 0, sizeof *worker->security_data);
}

BleWorker *allocate_worker() {
  BleWorker *worker = static_cast<BleWorker *>(memmgr_calloc(1, sizeof(BleWorker)));
  worker->thread = vuno_thread_alloc_ex("BleWorker", kWorkerStack, ble_worker_thread_callback, worker);
  worker->first_tx_pack_canary = ble_debug_canary_alloc(BleCanaryTypeHitOnce);
  ble_debug_canary_set_hit_callback(worker->first_tx_pack_canary, ble_canary_first_pack_callback);
  worker->first_tx_method_canary = ble_debug_canary_alloc(BleCanaryTypeHitOnce);
  worker->indicate_error_canary = ble_debug_canary_alloc(BleCanaryTypeHitOnce);
  worker->receive_sem = vuno_semaphore_alloc(1, 1);
  worker->indication_sem = vuno_semaphore_alloc(1, 0);
  worker->security_data = ble_security_alloc();
  worker->advertise = ble_advertise_alloc();
  worker->service_dict = containers::create<vuno::HeapAllocator, BleServiceDict>();
  worker->retry_phy_timer = vuno_timer_alloc(retry_phy, VunoTimerTypeOnce, nullptr);
  return worker;
}

}  // namespace

void ble_worker_address_text(const uint8_t *address, char *text) {
  // The radio keeps addresses least significant byte first; people read
  // them the other way round.
  snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", address[5], address[4], address[3], address[2], address[1],
           address[0]);
}

void ble_worker_init(BleConnectionChangedCallback callback, void *context) {
  vuno_assert(callback != nullptr && context != nullptr);
  BleWorker *worker = ble_worker_instance;
  if (worker == nullptr) {
    worker = allocate_worker();
  } else {
    // A repeated Init sets the same worker up again: the old thread ends
    // first, and the network processor keeps the services it has.
    ble_worker_stop();
  }
  reset_worker(worker);
  worker->on_connection_changed_cb = callback;
  worker->on_connection_changed_ctx = context;
  ble_advertise_set_name(worker->advertise, kDefaultName, sizeof kDefaultName - 1);
  ble_worker_instance = worker;
  ble_hw_config(worker);

  BleUuid appearance = {};
  appearance.size = 2;
  appearance.uuid16 = 0x2A01;
  uint16_t handle = 0;
  if (ble_find_characteristic_value_handle_by_uuid(&appearance, kAppearanceHandleLimit, &handle)) {
    const uint8_t value[2] = {kGapAppearance & 0xFF, kGapAppearance >> 8};
    const int32_t status = rsi_ble_set_local_att_value(handle, sizeof value, value);
    if (status != 0) VUNO_LOG_W(kTag, "Send fail %08lX", static_cast<unsigned long>(status));
  }
}

bool ble_worker_exists(void) { return ble_worker_instance != nullptr; }

bool ble_worker_is_running(void) {
  BleWorker *worker = ble_worker_instance;
  if (worker == nullptr) return false;
  const VunoThreadState state = vuno_thread_get_state(worker->thread);
  return state == VunoThreadStateStarting || state == VunoThreadStateRunning;
}

void ble_worker_start(void) {
  BleWorker *worker = ble_worker_instance;
  vuno_check(worker != nullptr);
  if (worker->state != BleWorkerStateIdle) {
    VUNO_LOG_W(kTag, "BLE not in Idle state, skip advertise start");
    return;
  }
  (void)ble_worker_start_advertising(worker->pairing_info_available != 0, worker->security_data, worker->advertise);
  worker->state = BleWorkerStateAdvertising;
  vuno_thread_start(worker->thread);
}

void ble_worker_stop(void) {
  BleWorker *worker = ble_worker_instance;
  if (worker == nullptr || !ble_worker_is_running()) return;
  (void)vuno_thread_flags_set(vuno_thread_get_id(worker->thread), BLEWorkerEvtExit);
  (void)vuno_thread_join(worker->thread);
  VUNO_LOG_I(kTag, "BLE Stopped");
}

void ble_worker_send(uint16_t handle, size_t size, const uint8_t *data, uint8_t cccd_value) {
  BleWorker *worker = ble_worker_instance;
  if (worker == nullptr || size == 0) return;
  const size_t chunk_size = worker->max_payload_size;
  vuno_check(chunk_size > 0);
  uint8_t chunk_num = 0;
  for (size_t at = 0; at < size; at += chunk_size, ++chunk_num) {
    const uint16_t length = static_cast<uint16_t>(size - at < chunk_size ? size - at : chunk_size);
    BleCanaryFirstPackCtx pack = {chunk_num, data + at, handle, static_cast<uint16_t>(size), cccd_value};
    ble_debug_canary_test(worker->first_tx_pack_canary, &pack);
    if (!send_chunk(worker, handle, data + at, length, cccd_value)) {
      VUNO_LOG_W(kTag, "Tx terminated!");
      return;
    }
  }
}

void ble_worker_receive_confirm(uint16_t handle, uint8_t cccd_value) {
  BleWorker *worker = ble_worker_instance;
  if (worker == nullptr || handle == 0 || handle != worker->rx_pending_handle) return;
  const int32_t status = worker->connected && (cccd_value & BleCccdIndicate)
                             ? rsi_ble_indicate_confirm(worker->write.dev_addr)
                             : rsi_ble_gatt_write_response(worker->write.dev_addr, 0);
  (void)vuno_semaphore_release(worker->receive_sem);
  worker->rx_pending_handle = 0;
  if (status != 0) VUNO_LOG_W(kTag, "Recv fail %08lX", static_cast<unsigned long>(status));
}

bool ble_worker_pairing_exists(void) {
  return ble_worker_instance != nullptr && ble_worker_instance->pairing_info_available != 0;
}

bool ble_worker_forget_pairing(void) {
  BleWorker *worker = ble_worker_instance;
  vuno_check(worker != nullptr);
  const bool advertising = worker->state == BleWorkerStateAdvertising;
  if (advertising) (void)ble_worker_stop_advertising(worker);
  (void)ble_security_rpa_disable(worker->security_data);
  const bool deleted = ble_security_delete_data(worker->security_data);
  worker->pairing_info_available = 0;
  if (advertising) (void)ble_worker_start_advertising(false, worker->security_data, worker->advertise);
  if (deleted) VUNO_LOG_I("BleSecurity", "Security data removed");
  return deleted;
}

void ble_worker_set_name(const char *name, size_t size) {
  BleWorker *worker = ble_worker_instance;
  vuno_check(worker != nullptr);
  const bool advertising = worker->state == BleWorkerStateAdvertising;
  if (advertising) (void)ble_worker_stop_advertising(worker);
  ble_advertise_set_name(worker->advertise, name, size);
  char *local_name = static_cast<char *>(memmgr_malloc(size + 1));
  memcpy(local_name, name, size);
  const int32_t status = rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(local_name));
  memmgr_free(local_name);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Failed to set local name, error code : 0x%08lx", static_cast<unsigned long>(status));
  }
  // A stored bond keeps advertising to its central only: a rename must not
  // let a stranger pair in its place.
  if (advertising) {
    (void)ble_worker_start_advertising(worker->pairing_info_available != 0, worker->security_data, worker->advertise);
  }
}

bool ble_worker_stop_advertising(BleWorker *worker) {
  if (worker->connected) {
    const int32_t status = rsi_ble_disconnect(worker->remote_address);
    if (status == 0) {
      VUNO_LOG_I(kTag, "Disconnected");
    } else {
      VUNO_LOG_W(kTag, "Failed to disconnect, error code : 0x%08lx", static_cast<unsigned long>(status));
    }
  }
  const int32_t status = rsi_ble_stop_advertising();
  if (status == 0) {
    VUNO_LOG_I(kTag, "Stop advertising...");
  } else {
    VUNO_LOG_W(kTag, "Failed to stop advertising, error code : 0x%08lx", static_cast<unsigned long>(status));
  }
  return true;
}
