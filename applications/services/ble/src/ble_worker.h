// The BLE worker: drives the network processor's BLE controller. The
// network processor's callbacks (on the driver's event thread) copy their
// event into the worker and raise a thread flag of "BleWorker", which does
// the work: it answers the central's writes once the host has confirmed
// them, upgrades the link (data length, 2M PHY), sizes chunks by the MTU,
// pairs and bonds, restarts advertising after a disconnection and reports
// connection changes to the service.
//
// One worker exists from the first system Init on (ble_worker_instance); a
// later Init stops it and sets it up again. Unless a call says otherwise:
// on the service thread; not interrupt-safe.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "ble_advertise.h"
#include "ble_canary.h"
#include "ble_security.h"
#include "ble_service_object.h"
#include "containers/hash_dict.h"
#include "rsi_ble_apis.h"
#include "vuno/heap_allocator.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"
#include "vuno/timer.h"

typedef enum {
  BLEWorkerEvtExit = 0x1,
  BLEWorkerEvtAdvReport = 0x2,
  BLEWorkerEvtConnected = 0x4,
  BLEWorkerEvtDisconnected = 0x8,
  BLEWorkerEvtPhyUpdateComplete = 0x10,
  BLEWorkerEvtConnUpdate = 0x20,
  BLEWorkerEvtDataLengthChange = 0x40,
  BLEWorkerEvtReceiveRemoteFeatures = 0x80,
  BLEWorkerEvtMoreDataReq = 0x100,
  BLEWorkerEvtWrite = 0x200,
  BLEWorkerEvtDataTransmit = 0x400,
  BLEWorkerEvtMtu = 0x800,
  BLEWorkerEvtIndicateConfirm = 0x1000,
  BLEWorkerSmpResponse = 0x2000,
  BLEWorkerSmpEncryptStarted = 0x4000,
  BLEWorkerSmpLtkRequest = 0x8000,
  BLEWorkerSmpSecurityKeys = 0x10000,
  BleWorkerSmpPairingFailed = 0x20000,
  BLEWorkerAdjustConnectionRequest = 0x40000,
  BLEWorkerEvtAll = 0x7FFFF,
} BleWorkerEvent;

typedef enum {
  BleWorkerStateIdle = 0,
  BleWorkerStateAdvertising = 1,
  BleWorkerStateConnected = 2,
  BleWorkerStateError = 3,
} BleWorkerState;

typedef struct {
  BleServiceObject *service;
  uint16_t char_index;
} BleServiceEntry;

using BleServiceDict = containers::HashDict<uint16_t, BleServiceEntry, vuno::HeapAllocator>;

// The worker's report of a connection change: the central's address text
// (all zero when none).
typedef void (*BleConnectionChangedCallback)(void *context, bool connected, const char *address);

// The ATT MTU before any exchange, and the payload it leaves.
#define BLE_WORKER_DEFAULT_MTU 23u
#define BLE_WORKER_DEFAULT_PAYLOAD (BLE_WORKER_DEFAULT_MTU - 3u)

typedef struct {
  VunoThread *thread;
  VunoSemaphore *receive_sem;
  VunoSemaphore *indication_sem;
  VunoTimer *retry_phy_timer;
  uint8_t pairing_info_available;
  uint16_t rx_pending_handle;
  uint16_t tx_pending_handle;
  bool connected;
  bool encrypted;  // the present link is encrypted
  BleDebugCanary *first_tx_pack_canary;
  BleDebugCanary *first_tx_method_canary;
  BleDebugCanary *indicate_error_canary;
  BleWorkerState state;
  uint16_t max_payload_size;

  // Copies of the network processor's last events.
  uint8_t remote_address[RSI_DEV_ADDR_LEN];
  char str_remote_address[18];
  rsi_ble_event_phy_update_t phy_update;
  rsi_ble_event_data_length_update_t data_length_update;
  rsi_ble_event_conn_update_t conn_update;
  rsi_ble_event_remote_features_t remote_features;
  rsi_ble_event_write_t write;
  rsi_ble_event_mtu_t mtu;
  rsi_bt_event_smp_resp_t smp_response;
  rsi_bt_event_le_ltk_request_t ltk_request;

  BleSecurityData *security_data;
  BleAdvertiseContext *advertise;
  BleServiceDict *service_dict;
  BleConnectionChangedCallback on_connection_changed_cb;
  void *on_connection_changed_ctx;
} BleWorker;

extern BleWorker *ble_worker_instance;

// Creates the worker (or stops and sets up again the one that exists), its
// bond record and advertising data, and configures the network processor.
void ble_worker_init(BleConnectionChangedCallback callback, void *context);
bool ble_worker_exists(void);
// Starts advertising and the thread; only in state Idle.
void ble_worker_start(void);
// Ends the thread (advertising off, a central disconnected) and waits for it.
void ble_worker_stop(void);
bool ble_worker_is_running(void);

// Sends a value to the central in chunks of the payload size.
void ble_worker_send(uint16_t handle, size_t size, const uint8_t *data, uint8_t cccd_value);
// Answers the central's pending write of `handle`, once the host confirmed it.
void ble_worker_receive_confirm(uint16_t handle, uint8_t cccd_value);

// Registers one service in the network processor's GATT server.
bool ble_worker_register_service(BleServiceObject *service);

bool ble_worker_pairing_exists(void);
// Removes the bond; true when the stored record was deleted.
bool ble_worker_forget_pairing(void);
// `size` bytes of name (ending early at a zero byte is the caller's).
void ble_worker_set_name(const char *name, size_t size);

// Inside the worker (ble_worker.cpp, ble_worker_events.cpp, ble_worker_gatt.cpp).
void ble_hw_config(BleWorker *worker);
void ble_worker_register_callbacks(void);
bool ble_worker_stop_advertising(BleWorker *worker);
void ble_worker_handle_security(BleWorker *worker, uint32_t flags);
void ble_worker_address_text(const uint8_t *address, char *text);
void ble_worker_prepare_128bit_uuid(const uint8_t *text_order, uuid_t *out);
void ble_prepare_uuid(const BleUuid *uuid, uuid_t *out);
