// The iBeacon tool's record, its worker and its start and stop.
#pragma once

#include "ble_callbacks.h"
#include "cli/shell.h"
#include "rsi_ble_apis.h"
#include "vuno/string.h"
#include "vuno/thread.h"

#define BLE_IBEACON_TAG "BLEiBeaconApp"

enum BLETestState { BLETestStateIdle = 0 };

// Worker thread flags.
enum {
  BLETiBeaconEvtConnected = 0x1,
  BLETiBeaconEvtDisconnected = 0x2,
  BLETiBeaconEvtExit = 0x4,
};

struct BLETiBeaconApp {
  BLETestState state;
  VunoString *msg;
  CliShell *shell;
  VunoThread *thread;
  rsi_bt_resp_get_local_name_t local_name;
  uint8_t local_address[RSI_DEV_ADDR_LEN];
  uint8_t device_state;
  int8_t rssi;
  rsi_ble_event_enhance_conn_status_t connected;
  rsi_ble_event_disconnect_t disconnected;
  char remote_address[18];
  bool started_nwp;  // the tool booted the processor (and so stops it)
  BleCallbackClaim *claim;
  volatile bool link_up;      // a central is connected (set by the callbacks)
  volatile bool worker_done;  // the worker has ended: the callbacks leave its flags alone
  volatile bool exit;
};

BLETiBeaconApp *ble_ibeacon_app_start(CliShell *shell);
void ble_ibeacon_app_stop(BLETiBeaconApp *app);
