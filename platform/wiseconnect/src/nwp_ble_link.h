// The driver's link to the network processor's BLE controller: one function
// per call, each answered with an SDK status, and the controller's events in
// the order it raised them. The driver side (src/ble_*.cpp) checks its
// arguments and forwards; the controller (sim/ble_*.cpp) runs the call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "rsi_ble_apis.h"
#include "rsi_ble_per_apis.h"
#include "sl_status.h"

// The calls, as fault injection names them.
enum class NwpBleCall : uint8_t {
  GetAddress,
  SetLocalName,
  SetRandomAddress,
  SetAdvertiseData,
  StartAdvertising,
  StopAdvertising,
  Disconnect,
  ClearAcceptList,
  AddToAcceptList,
  SetPhy,
  SetDataLength,
  SetNotifyBuffers,
  AddService,
  AddAttribute,
  SetLocalValue,
  GetLocalValue,
  Indicate,
  IndicateConfirm,
  WriteResponse,
  ErrorResponse,
  PairResponse,
  LtkReply,
  SetLocalIrk,
  ResolvingListSize,
  ResolvingList,
  AddressResolution,
  PrivacyMode,
  SetScanResponseData,
  GetLocalName,
  GetRssi,
  GetDeviceState,
  Notify,
  MtuExchange,
  ConnParamsUpdate,
  PerTransmit,  // the test modes of rsi_ble_per_apis.h
  PerReceive,
  PerStats,
  TxTestMode,
  RxTestMode,
  EndTestMode,
  Count,
};

// Whether the controller takes `call` now: 0, or the status it answers
// instead (network processor off or not answering, an injected fault).
int32_t nwp_ble_admit(NwpBleCall call);

int32_t nwp_ble_set_local_name(const uint8_t *name, size_t length);
int32_t nwp_ble_set_random_address(const uint8_t *address);
int32_t nwp_ble_set_advertise_data(const uint8_t *data, uint16_t length);
int32_t nwp_ble_start_advertising(const rsi_ble_req_adv_t &parameters);
int32_t nwp_ble_stop_advertising();
int32_t nwp_ble_set_scan_response_data(const uint8_t *data, uint16_t length);
int32_t nwp_ble_get_local_name(rsi_bt_resp_get_local_name_t *out);
int32_t nwp_ble_get_rssi(const uint8_t *address, int8_t *rssi);
int32_t nwp_ble_get_device_state(uint8_t *state);
int32_t nwp_ble_disconnect(const uint8_t *address);
int32_t nwp_ble_clear_accept_list();
int32_t nwp_ble_add_to_accept_list(const uint8_t *address, uint8_t type);
int32_t nwp_ble_set_phy(const uint8_t *address, uint8_t tx_phy, uint8_t rx_phy);
int32_t nwp_ble_set_data_length(const uint8_t *address, uint16_t tx_octets, uint16_t tx_time);
int32_t nwp_ble_set_notify_buffers(const uint8_t *address, uint8_t mode, uint8_t count);
int32_t nwp_ble_add_service(const uuid_t &uuid, rsi_ble_resp_add_serv_t *response);
int32_t nwp_ble_add_attribute(const rsi_ble_req_add_att_t &attribute);
// 0 once the value is set (and a notification, if any, is queued);
// SL_STATUS_IN_PROGRESS when every notification buffer is full: the
// notification goes out once one is free, and the answer with `token`
// comes then (see nwp_post_answer).
int32_t nwp_ble_set_local_value(uint16_t handle, uint16_t length, const uint8_t *data, uint32_t token);
int32_t nwp_ble_get_local_value(uint16_t handle, rsi_ble_resp_local_att_value_t *out);
int32_t nwp_ble_indicate(const uint8_t *address, uint16_t handle, uint16_t length, const uint8_t *data);
int32_t nwp_ble_indicate_confirm(const uint8_t *address);
// As nwp_ble_set_local_value's notification, without setting the value.
int32_t nwp_ble_notify(const uint8_t *address, uint16_t handle, uint16_t length, const uint8_t *data, uint32_t token);
int32_t nwp_ble_exchange_mtu(const uint8_t *address, uint16_t mtu);
int32_t nwp_ble_conn_params_update(const uint8_t *address, uint16_t min_interval, uint16_t max_interval,
                                   uint16_t latency, uint16_t timeout);
int32_t nwp_ble_write_response(const uint8_t *address, uint8_t status);
int32_t nwp_ble_error_response(const uint8_t *address, uint16_t handle, uint8_t opcode, uint8_t error);
int32_t nwp_ble_pair_response(const uint8_t *address, uint8_t io_capability, uint8_t mitm);
int32_t nwp_ble_ltk_reply(const uint8_t *address, uint8_t reply_type, const uint8_t *ltk);
int32_t nwp_ble_set_local_irk(const uint8_t *irk);
int32_t nwp_ble_resolving_list_size(uint8_t *size);
int32_t nwp_ble_resolving_list(uint8_t operation, uint8_t type, const uint8_t *address, const uint8_t *peer_irk,
                               const uint8_t *local_irk);
int32_t nwp_ble_address_resolution(uint8_t enable, uint16_t timeout_s);
int32_t nwp_ble_privacy_mode(uint8_t type, const uint8_t *address, uint8_t mode);
int32_t nwp_ble_per_transmit(const rsi_ble_per_transmit_t &request);
int32_t nwp_ble_per_receive(const rsi_ble_per_receive_t &request);
int32_t nwp_ble_per_stats(rsi_bt_per_stats_t *out);
int32_t nwp_ble_tx_test(uint8_t channel, uint8_t phy, uint8_t length, uint8_t payload_type);
int32_t nwp_ble_rx_test(uint8_t channel, uint8_t phy, uint8_t modulation);
int32_t nwp_ble_end_test(uint16_t *packets);

// --- Events --------------------------------------------------------------------

enum class NwpBleEventKind : uint8_t {
  EnhanceConnect,
  Disconnect,
  PhyUpdate,
  DataLength,
  ConnUpdate,
  RemoteFeatures,
  MoreData,
  Write,
  Mtu,
  IndicationConfirm,
  GattError,
  SmpRequest,
  SmpResponse,
  SmpFailed,
  EncryptEnabled,
  LtkRequest,
  SecurityKeys,
  Answer,  // the late answer of a call (token, answer)
};

struct NwpBleEvent {
  NwpBleEventKind kind;
  uint16_t status;  // of the events that carry one (indication, failure, encryption)
  uint16_t reason;  // disconnection reason
  uint32_t token;   // of an Answer
  int32_t answer;   // of an Answer
  union {
    rsi_ble_event_enhance_conn_status_t connect;
    rsi_ble_event_disconnect_t disconnect;
    rsi_ble_event_phy_update_t phy;
    rsi_ble_event_data_length_update_t data_length;
    rsi_ble_event_conn_update_t conn_update;
    rsi_ble_event_remote_features_t features;
    rsi_ble_event_le_dev_buf_ind_t more_data;
    rsi_ble_event_write_t write;
    rsi_ble_event_mtu_t mtu;
    rsi_ble_set_att_resp_t indication;
    rsi_ble_event_error_resp_t gatt_error;
    rsi_bt_event_smp_req_t smp_request;
    rsi_bt_event_smp_resp_t smp_response;
    rsi_bt_event_smp_failed_t smp_failed;
    rsi_bt_event_encryption_enabled_t encryption;
    rsi_bt_event_le_ltk_request_t ltk_request;
    rsi_bt_event_le_security_keys_t keys;
  };
};

// Takes the oldest BLE event; false when none waits.
bool nwp_ble_take_event(NwpBleEvent *event);
