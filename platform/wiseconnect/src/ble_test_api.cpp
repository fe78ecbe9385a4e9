// The BLE test modes: a missing record or statistics command refused here,
// then one call to the controller each.
#include "ble_driver.h"
#include "rsi_ble_per_apis.h"

namespace {

constexpr int32_t kNullPointer = static_cast<int32_t>(SL_STATUS_NULL_POINTER);
constexpr int32_t kInvalid = static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);

}  // namespace

extern "C" {

int32_t rsi_ble_per_transmit(const rsi_ble_per_transmit_t *per_tx) {
  if (per_tx == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::PerTransmit, [&] { return nwp_ble_per_transmit(*per_tx); });
}

int32_t rsi_ble_per_receive(const rsi_ble_per_receive_t *per_rx) {
  if (per_rx == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::PerReceive, [&] { return nwp_ble_per_receive(*per_rx); });
}

int32_t rsi_bt_per_stats(uint8_t cmd_type, rsi_bt_per_stats_t *per_stats) {
  if (per_stats == nullptr) return kNullPointer;
  if (cmd_type != RSI_BT_PER_STATS_CMD_ID) return kInvalid;
  return ble_driver_call(NwpBleCall::PerStats, [&] { return nwp_ble_per_stats(per_stats); });
}

int32_t rsi_ble_tx_test_mode(uint8_t tx_rx_channel, uint8_t phy, uint8_t tx_len, uint8_t mode) {
  return ble_driver_call(NwpBleCall::TxTestMode, [&] { return nwp_ble_tx_test(tx_rx_channel, phy, tx_len, mode); });
}

int32_t rsi_ble_rx_test_mode(uint8_t rx_channel, uint8_t phy, uint8_t modulation) {
  return ble_driver_call(NwpBleCall::RxTestMode, [&] { return nwp_ble_rx_test(rx_channel, phy, modulation); });
}

int32_t rsi_ble_end_test_mode(uint16_t *num_of_pkts) {
  if (num_of_pkts == nullptr) return kNullPointer;
  return ble_driver_call(NwpBleCall::EndTestMode, [&] { return nwp_ble_end_test(num_of_pkts); });
}

}  // extern "C"
