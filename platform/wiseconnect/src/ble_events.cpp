// The BLE callbacks the system registered and the delivery of the
// controller's events to them, in the order it raised them.
#include "ble_driver.h"
#include "rsi_ble_apis.h"

namespace {

struct Callbacks {
  rsi_ble_on_adv_report_event_t adv_report;
  rsi_ble_on_connect_t connect;
  rsi_ble_on_disconnect_t disconnect;
  rsi_ble_on_phy_update_complete_t phy_update;
  rsi_ble_on_data_length_update_t data_length_update;
  rsi_ble_on_enhance_connect_t enhance_connect;
  rsi_ble_on_directed_adv_report_event_t directed_adv_report;
  rsi_ble_on_conn_update_complete_t conn_update_complete;
  rsi_ble_on_remote_conn_params_request_t remote_conn_params_request;
  rsi_ble_on_remote_features_t remote_features;
  rsi_ble_on_le_more_data_req_t more_data_req;
  rsi_ble_on_gatt_write_event_t write;
  rsi_ble_on_mtu_event_t mtu;
  rsi_ble_on_event_indication_confirmation_t indication_confirmation;
  rsi_ble_on_gatt_error_resp_t error_resp;
  rsi_ble_on_gatt_prepare_write_event_t prepare_write;
  rsi_ble_on_execute_write_event_t execute_write;
  rsi_ble_on_char_services_resp_t char_services_resp;
  rsi_ble_on_att_desc_resp_t att_desc_resp;
  rsi_bt_on_smp_request_t smp_request;
  rsi_bt_on_smp_response_t smp_response;
  rsi_bt_on_smp_passkey_t passkey;
  rsi_bt_on_smp_failed_t smp_failed;
  rsi_bt_on_encrypt_started_t encrypt_started;
  rsi_bt_on_sc_passkey_t sc_passkey;
  rsi_bt_on_le_ltk_req_event_t le_ltk_request;
  rsi_bt_on_le_security_keys_t le_security_keys;
  rsi_bt_on_smp_response_t cli_smp_response;
  rsi_bt_on_sc_method_t sc_method;
};

Callbacks callbacks;

Callbacks registered() {
  driver_lock();
  const Callbacks copy = callbacks;
  driver_unlock();
  return copy;
}

void deliver(NwpBleEvent &e) {
  const Callbacks c = registered();
  switch (e.kind) {
    case NwpBleEventKind::EnhanceConnect:
      if (c.enhance_connect) c.enhance_connect(&e.connect);
      return;
    case NwpBleEventKind::Disconnect:
      if (c.disconnect) c.disconnect(&e.disconnect, e.reason);
      return;
    case NwpBleEventKind::PhyUpdate:
      if (c.phy_update) c.phy_update(&e.phy);
      return;
    case NwpBleEventKind::DataLength:
      if (c.data_length_update) c.data_length_update(&e.data_length);
      return;
    case NwpBleEventKind::ConnUpdate:
      if (c.conn_update_complete) c.conn_update_complete(&e.conn_update, e.status);
      return;
    case NwpBleEventKind::RemoteFeatures:
      if (c.remote_features) c.remote_features(&e.features);
      return;
    case NwpBleEventKind::MoreData:
      if (c.more_data_req) c.more_data_req(&e.more_data);
      return;
    case NwpBleEventKind::Write:
      if (c.write) c.write(0, &e.write);
      return;
    case NwpBleEventKind::Mtu:
      if (c.mtu) c.mtu(&e.mtu);
      return;
    case NwpBleEventKind::IndicationConfirm:
      if (c.indication_confirmation) c.indication_confirmation(e.status, &e.indication);
      return;
    case NwpBleEventKind::GattError:
      if (c.error_resp) c.error_resp(e.status, &e.gatt_error);
      return;
    case NwpBleEventKind::SmpRequest:
      if (c.smp_request) c.smp_request(&e.smp_request);
      return;
    case NwpBleEventKind::SmpResponse:
      if (c.smp_response) c.smp_response(&e.smp_response);
      return;
    case NwpBleEventKind::SmpFailed:
      if (c.smp_failed) c.smp_failed(e.status, &e.smp_failed);
      return;
    case NwpBleEventKind::EncryptEnabled:
      if (c.encrypt_started) c.encrypt_started(e.status, &e.encryption);
      return;
    case NwpBleEventKind::LtkRequest:
      if (c.le_ltk_request) c.le_ltk_request(&e.ltk_request);
      return;
    case NwpBleEventKind::SecurityKeys:
      if (c.le_security_keys) c.le_security_keys(&e.keys);
      return;
    case NwpBleEventKind::Answer:
      ble_driver_wait_answer(e.token, e.answer);
      return;
  }
}

}  // namespace

void driver_deliver_ble_event() {
  NwpBleEvent event;
  driver_lock();
  const bool taken = nwp_ble_take_event(&event);
  driver_unlock();
  if (taken) deliver(event);
}

extern "C" {

void rsi_ble_gap_register_callbacks(rsi_ble_on_adv_report_event_t adv_report, rsi_ble_on_connect_t connect,
                                    rsi_ble_on_disconnect_t disconnect, rsi_ble_on_phy_update_complete_t phy_update,
                                    rsi_ble_on_data_length_update_t data_length_update,
                                    rsi_ble_on_enhance_connect_t enhance_connect,
                                    rsi_ble_on_directed_adv_report_event_t directed_adv_report,
                                    rsi_ble_on_conn_update_complete_t conn_update_complete,
                                    rsi_ble_on_remote_conn_params_request_t remote_conn_params_request) {
  driver_lock();
  callbacks.adv_report = adv_report;
  callbacks.connect = connect;
  callbacks.disconnect = disconnect;
  callbacks.phy_update = phy_update;
  callbacks.data_length_update = data_length_update;
  callbacks.enhance_connect = enhance_connect;
  callbacks.directed_adv_report = directed_adv_report;
  callbacks.conn_update_complete = conn_update_complete;
  callbacks.remote_conn_params_request = remote_conn_params_request;
  driver_unlock();
}

void rsi_ble_gap_extended_register_callbacks(rsi_ble_on_remote_features_t remote_features,
                                             rsi_ble_on_le_more_data_req_t more_data_req) {
  driver_lock();
  callbacks.remote_features = remote_features;
  callbacks.more_data_req = more_data_req;
  driver_unlock();
}

void rsi_ble_gatt_register_callbacks(rsi_ble_on_gatt_write_event_t write, rsi_ble_on_mtu_event_t mtu,
                                     rsi_ble_on_event_indication_confirmation_t indication_confirmation,
                                     rsi_ble_on_gatt_error_resp_t error_resp,
                                     rsi_ble_on_gatt_prepare_write_event_t prepare_write,
                                     rsi_ble_on_execute_write_event_t execute_write,
                                     rsi_ble_on_char_services_resp_t char_services_resp,
                                     rsi_ble_on_att_desc_resp_t att_desc_resp) {
  driver_lock();
  callbacks.write = write;
  callbacks.mtu = mtu;
  callbacks.indication_confirmation = indication_confirmation;
  callbacks.error_resp = error_resp;
  callbacks.prepare_write = prepare_write;
  callbacks.execute_write = execute_write;
  callbacks.char_services_resp = char_services_resp;
  callbacks.att_desc_resp = att_desc_resp;
  driver_unlock();
}

void rsi_ble_smp_register_callbacks(rsi_bt_on_smp_request_t smp_request, rsi_bt_on_smp_response_t smp_response,
                                    rsi_bt_on_smp_passkey_t passkey, rsi_bt_on_smp_failed_t smp_failed,
                                    rsi_bt_on_encrypt_started_t encrypt_started, rsi_bt_on_sc_passkey_t sc_passkey,
                                    rsi_bt_on_le_ltk_req_event_t le_ltk_request,
                                    rsi_bt_on_le_security_keys_t le_security_keys,
                                    rsi_bt_on_smp_response_t cli_smp_response, rsi_bt_on_sc_method_t sc_method) {
  driver_lock();
  callbacks.smp_request = smp_request;
  callbacks.smp_response = smp_response;
  callbacks.passkey = passkey;
  callbacks.smp_failed = smp_failed;
  callbacks.encrypt_started = encrypt_started;
  callbacks.sc_passkey = sc_passkey;
  callbacks.le_ltk_request = le_ltk_request;
  callbacks.le_security_keys = le_security_keys;
  callbacks.cli_smp_response = cli_smp_response;
  callbacks.sc_method = sc_method;
  driver_unlock();
}

}  // extern "C"
