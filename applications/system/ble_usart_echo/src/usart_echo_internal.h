// The echo tool's record, its worker, the network processor's callbacks
// into it, and its start and stop.
#pragma once

#include "ble_callbacks.h"
#include "cli/shell.h"
#include "rsi_ble_apis.h"
#include "vuno/string.h"
#include "vuno/thread.h"

#define BLE_USART_ECHO_TAG "BLE_USART_Echo_App"
#define BLE_USART_ECHO_NAME "QVN_Usart_Echo"

enum BLEUsartEchoState { BLEUsartEchoStateIdle = 0 };

// Worker thread flags.
enum {
  BLEUsartEchoEvtExit = 0x1,
  BLEUsartEchoEvtAdvReport = 0x2,
  BLEUsartEchoEvtConnected = 0x4,
  BLEUsartEchoEvtDisconnected = 0x8,
  BLEUsartEchoEvtPhyUpdateComplete = 0x10,
  BLEUsartEchoEvtConnUpdate = 0x20,
  BLEUsartEchoEvtDataLengthChange = 0x40,
  BLEUsartEchoEvtReceveRemoteFeatures = 0x80,
  BLEUsartEchoEvtMoreDataReq = 0x100,
  BLEUsartEchoEvtWrite = 0x200,
  BLEUsartEchoEvtDataTransmit = 0x400,
  BLEUsartEchoEvtMtu = 0x800,
  BLEUsartEchoEvtAll = 0xFFF,
};

struct BLEUsartEchoApp {
  VunoString *msg;
  CliShell *shell;
  BLEUsartEchoState state;
  VunoThread *thread;
  uint16_t ble_att1_val_hndl;  // receive value
  uint16_t ble_att2_val_hndl;  // transmit value
  uint8_t device_found;
  uint8_t conn_params_updated;
  uint8_t remote_address_type;
  uint8_t remote_address[RSI_DEV_ADDR_LEN];
  char str_remote_address[18];
  // The events as the callbacks copied them (under a critical section; the
  // worker takes its own copy the same way).
  rsi_ble_event_phy_update_t phy_update;
  rsi_ble_event_data_length_update_t data_length;
  rsi_ble_event_conn_update_t conn_update;
  rsi_ble_event_remote_features_t remote_features;
  rsi_ble_event_write_t write;
  rsi_ble_event_mtu_t mtu;
  rsi_ble_event_enhance_conn_status_t connected;
  rsi_ble_event_disconnect_t disconnected;
  bool started_nwp;  // the tool booted the processor (and so stops it)
  BleCallbackClaim *claim;
  volatile bool exit;
};

// The one running tool, for the callbacks (which carry no context).
extern BLEUsartEchoApp *volatile ble_usart_echo_app_instance;

// The callbacks the tool claims while it runs (usart_echo_events.cpp).
extern const BleCallbacks ble_usart_echo_callbacks;

// Copies `size` bytes from `from` to `to` with the callbacks held off.
void ble_usart_echo_copy(void *to, const void *from, size_t size);

BLEUsartEchoApp *ble_usart_echo_app_start(CliShell *shell);
void ble_usart_echo_app_stop(BLEUsartEchoApp *app);
