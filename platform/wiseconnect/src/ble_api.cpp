// The BLE calls: argument checks, then one call to the controller under the
// driver's lock. A notification that finds every buffer full waits here,
// outside the lock, for the controller's late answer.
#include <string.h>

#include "ble_driver.h"
#include "rsi_ble_apis.h"
#include "rsi_bt_common_apis.h"

namespace {

constexpr int32_t kNullPointer = static_cast<int32_t>(SL_STATUS_NULL_POINTER);
constexpr int32_t kInvalid = static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
// Longer than the slowest connection interval and its latency.
constexpr uint32_t kNotifyWaitMs = 5000;

}  // namespace

extern "C" {

int32_t rsi_bt_set_local_name(const uint8_t *local_name) {
  if (local_name == nullptr) return kNullPointer;
  const size_t length = strlen(reinterpret_cast<const char *>(local_name));
  return ble_driver_call(NwpBleCall::SetLocalName, [&] { return nwp_ble_set_local_name(local_name, length); });
}

int32_t rsi_ble_set_random_address_with_value(const uint8_t *random_addr) {
  if (random_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetRandomAddress, [&] { return nwp_ble_set_random_address(random_addr); });
}

int32_t rsi_ble_set_advertise_data(const uint8_t *data, uint16_t data_len) {
  if (data == nullptr && data_len != 0) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetAdvertiseData, [&] { return nwp_ble_set_advertise_data(data, data_len); });
}

int32_t rsi_ble_start_advertising_with_values(const rsi_ble_req_adv_t *parameters) {
  if (parameters == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::StartAdvertising, [&] { return nwp_ble_start_advertising(*parameters); });
}

int32_t rsi_ble_set_scan_response_data(const uint8_t *data, uint16_t data_len) {
  if (data == nullptr && data_len != 0) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetScanResponseData,
                         [&] { return nwp_ble_set_scan_response_data(data, data_len); });
}

int32_t rsi_ble_start_advertising(void) {
  rsi_ble_req_adv_t defaults = {};
  defaults.status = 1;
  defaults.adv_type = RSI_BLE_ADV_TYPE_CONNECTABLE_UNDIRECTED;
  defaults.filter_type = RSI_BLE_ADV_FILTER_ANY;
  defaults.adv_int_min = 160;  // 100 ms
  defaults.adv_int_max = 160;
  defaults.own_addr_type = RSI_BLE_OWN_ADDR_PUBLIC;
  defaults.adv_channel_map = 0x07;
  return rsi_ble_start_advertising_with_values(&defaults);
}

int32_t rsi_ble_get_device_state(uint8_t *resp) {
  if (resp == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::GetDeviceState, [&] { return nwp_ble_get_device_state(resp); });
}

int32_t rsi_bt_get_local_name(rsi_bt_resp_get_local_name_t *bt_resp_get_local_name) {
  if (bt_resp_get_local_name == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::GetLocalName, [&] { return nwp_ble_get_local_name(bt_resp_get_local_name); });
}

int32_t rsi_bt_get_rssi(const uint8_t *remote_dev_address, int8_t *resp) {
  if (remote_dev_address == nullptr || resp == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::GetRssi, [&] { return nwp_ble_get_rssi(remote_dev_address, resp); });
}

int32_t rsi_ble_stop_advertising(void) {
  return ble_driver_call(NwpBleCall::StopAdvertising, [] { return nwp_ble_stop_advertising(); });
}

int32_t rsi_ble_disconnect(const uint8_t *remote_dev_address) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::Disconnect, [&] { return nwp_ble_disconnect(remote_dev_address); });
}

int32_t rsi_ble_clear_acceptlist(void) {
  return ble_driver_call(NwpBleCall::ClearAcceptList, [] { return nwp_ble_clear_accept_list(); });
}

int32_t rsi_ble_addto_acceptlist(const uint8_t *dev_address, uint8_t dev_addr_type) {
  if (dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::AddToAcceptList,
                         [&] { return nwp_ble_add_to_accept_list(dev_address, dev_addr_type); });
}

int32_t rsi_ble_setphy(const uint8_t *remote_dev_address, uint8_t tx_phy, uint8_t rx_phy, uint16_t) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetPhy, [&] { return nwp_ble_set_phy(remote_dev_address, tx_phy, rx_phy); });
}

int32_t rsi_ble_set_data_len(const uint8_t *remote_dev_address, uint16_t tx_octets, uint16_t tx_time) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetDataLength,
                         [&] { return nwp_ble_set_data_length(remote_dev_address, tx_octets, tx_time); });
}

int32_t rsi_ble_conn_params_update(const uint8_t *remote_dev_address, uint16_t min_int, uint16_t max_int,
                                   uint16_t latency, uint16_t timeout) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::ConnParamsUpdate, [&] {
    return nwp_ble_conn_params_update(remote_dev_address, min_int, max_int, latency, timeout);
  });
}

int32_t rsi_ble_set_wo_resp_notify_buf_info(const uint8_t *dev_addr, uint8_t buf_mode, uint8_t buf_cnt) {
  if (dev_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetNotifyBuffers,
                         [&] { return nwp_ble_set_notify_buffers(dev_addr, buf_mode, buf_cnt); });
}

int32_t rsi_ble_add_service(uuid_t serv_uuid, rsi_ble_resp_add_serv_t *p_resp_serv) {
  if (p_resp_serv == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::AddService, [&] { return nwp_ble_add_service(serv_uuid, p_resp_serv); });
}

int32_t rsi_ble_add_attribute(const rsi_ble_req_add_att_t *p_attribute) {
  if (p_attribute == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::AddAttribute, [&] { return nwp_ble_add_attribute(*p_attribute); });
}

int32_t rsi_ble_set_local_att_value(uint16_t handle, uint16_t data_len, const uint8_t *p_data) {
  if (p_data == nullptr && data_len != 0) return kNullPointer;
  const uint32_t token = ble_driver_wait_begin();
  const int32_t status = ble_driver_call(NwpBleCall::SetLocalValue,
                                         [&] { return nwp_ble_set_local_value(handle, data_len, p_data, token); });
  if (status != static_cast<int32_t>(SL_STATUS_IN_PROGRESS)) return status;
  return ble_driver_wait(token, kNotifyWaitMs);
}

int32_t rsi_ble_get_local_att_value(uint16_t handle, rsi_ble_resp_local_att_value_t *p_resp_local_att_val) {
  if (p_resp_local_att_val == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::GetLocalValue,
                         [&] { return nwp_ble_get_local_value(handle, p_resp_local_att_val); });
}

int32_t rsi_ble_indicate_value(const uint8_t *dev_addr, uint16_t handle, uint16_t data_len, const uint8_t *p_data) {
  if (dev_addr == nullptr || (p_data == nullptr && data_len != 0)) return kNullPointer;
  return ble_driver_call(NwpBleCall::Indicate, [&] { return nwp_ble_indicate(dev_addr, handle, data_len, p_data); });
}

int32_t rsi_ble_indicate_confirm(const uint8_t *dev_addr) {
  if (dev_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::IndicateConfirm, [&] { return nwp_ble_indicate_confirm(dev_addr); });
}

int32_t rsi_ble_notify_value(const uint8_t *dev_addr, uint16_t handle, uint16_t data_len, const uint8_t *p_data) {
  if (dev_addr == nullptr || (p_data == nullptr && data_len != 0)) return kNullPointer;
  const uint32_t token = ble_driver_wait_begin();
  const int32_t status = ble_driver_call(
      NwpBleCall::Notify, [&] { return nwp_ble_notify(dev_addr, handle, data_len, p_data, token); });
  if (status != static_cast<int32_t>(SL_STATUS_IN_PROGRESS)) return status;
  return ble_driver_wait(token, kNotifyWaitMs);
}

int32_t rsi_ble_mtu_exchange_event(const uint8_t *dev_addr, uint8_t mtu_size) {
  if (dev_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::MtuExchange, [&] { return nwp_ble_exchange_mtu(dev_addr, mtu_size); });
}

int32_t rsi_ble_gatt_write_response(const uint8_t *dev_addr, uint8_t status) {
  if (dev_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::WriteResponse, [&] { return nwp_ble_write_response(dev_addr, status); });
}

int32_t rsi_ble_att_error_response(const uint8_t *dev_addr, uint16_t handle, uint8_t opcode, uint8_t error_code) {
  if (dev_addr == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::ErrorResponse,
                         [&] { return nwp_ble_error_response(dev_addr, handle, opcode, error_code); });
}

int32_t rsi_ble_smp_pair_response(const uint8_t *remote_dev_address, uint8_t io_capability, uint8_t mitm_req) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::PairResponse,
                         [&] { return nwp_ble_pair_response(remote_dev_address, io_capability, mitm_req); });
}

int32_t rsi_ble_ltk_req_reply(const uint8_t *remote_dev_address, uint8_t reply_type, const uint8_t *p_ltk) {
  if (remote_dev_address == nullptr || ((reply_type & 0x01) != 0 && p_ltk == nullptr)) return kNullPointer;
  return ble_driver_call(NwpBleCall::LtkReply,
                         [&] { return nwp_ble_ltk_reply(remote_dev_address, reply_type, p_ltk); });
}

int32_t rsi_ble_set_local_irk_value(const uint8_t *l_irk) {
  if (l_irk == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::SetLocalIrk, [&] { return nwp_ble_set_local_irk(l_irk); });
}

int32_t rsi_ble_get_resolving_list_size(uint8_t *resp) {
  if (resp == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::ResolvingListSize, [&] { return nwp_ble_resolving_list_size(resp); });
}

int32_t rsi_ble_resolvlist(uint8_t process_type, uint8_t remote_dev_addr_type, const uint8_t *remote_dev_address,
                           const uint8_t *peer_irk, const uint8_t *local_irk) {
  if (process_type != RSI_BLE_RESOLVLIST_CLEAR && remote_dev_address == nullptr) return kNullPointer;
  if (process_type == RSI_BLE_RESOLVLIST_ADD && (peer_irk == nullptr || local_irk == nullptr)) return kNullPointer;
  return ble_driver_call(NwpBleCall::ResolvingList, [&] {
    return nwp_ble_resolving_list(process_type, remote_dev_addr_type, remote_dev_address, peer_irk, local_irk);
  });
}

int32_t rsi_ble_set_addr_resolution_enable(uint8_t enable, uint16_t tout) {
  if (enable > 1) return kInvalid;
  return ble_driver_call(NwpBleCall::AddressResolution, [&] { return nwp_ble_address_resolution(enable, tout); });
}

int32_t rsi_ble_set_privacy_mode(uint8_t remote_dev_addr_type, const uint8_t *remote_dev_address,
                                 uint8_t privacy_mode) {
  if (remote_dev_address == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::PrivacyMode,
                         [&] { return nwp_ble_privacy_mode(remote_dev_addr_type, remote_dev_address, privacy_mode); });
}

}  // extern "C"
