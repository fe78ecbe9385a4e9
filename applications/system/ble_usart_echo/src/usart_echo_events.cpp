// The network processor's callbacks of the echo tool: each copies its
// event into the running tool's record and raises the worker's flag. They
// run on the SDK's event thread while the tool's claim holds.
#include <string.h>

#include "usart_echo_internal.h"
#include "vuno/kernel.h"

BLEUsartEchoApp *volatile ble_usart_echo_app_instance = nullptr;

void ble_usart_echo_copy(void *to, const void *from, size_t size) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  memcpy(to, from, size);
  __vuno_critical_exit(info);
}

namespace {

// Copies `event` into the record's `field` and raises `flag`.
template <typename Event>
void keep(Event BLEUsartEchoApp::*field, const Event *event, uint32_t flag) {
  BLEUsartEchoApp *app = ble_usart_echo_app_instance;
  if (app == nullptr) return;
  ble_usart_echo_copy(&(app->*field), event, sizeof(Event));
  vuno_thread_flags_set(vuno_thread_get_id(app->thread), flag);
}

void on_adv_report(rsi_ble_event_adv_report_t *) {
  BLEUsartEchoApp *app = ble_usart_echo_app_instance;
  if (app != nullptr) vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLEUsartEchoEvtAdvReport);
}

void on_connect(rsi_ble_event_conn_status_t *event) {
  rsi_ble_event_enhance_conn_status_t connected = {};
  connected.dev_addr_type = event->dev_addr_type;
  memcpy(connected.dev_addr, event->dev_addr, RSI_DEV_ADDR_LEN);
  connected.status = event->status;
  keep(&BLEUsartEchoApp::connected, &connected, BLEUsartEchoEvtConnected);
}

void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *event) {
  keep(&BLEUsartEchoApp::connected, event, BLEUsartEchoEvtConnected);
}

void on_disconnect(rsi_ble_event_disconnect_t *event, uint16_t) {
  keep(&BLEUsartEchoApp::disconnected, event, BLEUsartEchoEvtDisconnected);
}

void on_phy_update(rsi_ble_event_phy_update_t *event) {
  keep(&BLEUsartEchoApp::phy_update, event, BLEUsartEchoEvtPhyUpdateComplete);
}

void on_data_length(rsi_ble_event_data_length_update_t *event) {
  keep(&BLEUsartEchoApp::data_length, event, BLEUsartEchoEvtDataLengthChange);
}

void on_conn_update(rsi_ble_event_conn_update_t *event, uint16_t) {
  keep(&BLEUsartEchoApp::conn_update, event, BLEUsartEchoEvtConnUpdate);
}

void on_remote_features(rsi_ble_event_remote_features_t *event) {
  keep(&BLEUsartEchoApp::remote_features, event, BLEUsartEchoEvtReceveRemoteFeatures);
}

void on_more_data(rsi_ble_event_le_dev_buf_ind_t *) {
  BLEUsartEchoApp *app = ble_usart_echo_app_instance;
  if (app != nullptr) vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLEUsartEchoEvtMoreDataReq);
}

void on_write(uint16_t, rsi_ble_event_write_t *event) { keep(&BLEUsartEchoApp::write, event, BLEUsartEchoEvtWrite); }

void on_mtu(rsi_ble_event_mtu_t *event) { keep(&BLEUsartEchoApp::mtu, event, BLEUsartEchoEvtMtu); }

}  // namespace

const BleCallbacks ble_usart_echo_callbacks = {
    {on_adv_report, on_connect, on_disconnect, on_phy_update, on_data_length, on_enhance_connect, nullptr,
     on_conn_update, nullptr},
    {on_remote_features, on_more_data},
    {on_write, on_mtu, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
