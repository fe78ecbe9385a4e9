// The BLE radio's test modes: the network processor's packet-error-rate
// (PER) transmit and receive runs with their statistics, and the standard
// direct test mode (a transmitter or receiver test, ended with the count of
// packets received).
//
// Channels are RF channels 0..39 (2402 MHz + 2 MHz x channel). One test
// runs at a time; a test is refused with RSI_ERROR_BLE_BUSY while the
// radio advertises or holds a link, or another test runs. A power-off ends
// any test. Results are SDK statuses in a signed word; 0 is success; a bad
// argument is SL_STATUS_INVALID_PARAMETER, a missing record
// SL_STATUS_NULL_POINTER, and the rules of sl_wifi.h apply (off, no
// answer).
//
// Every call: thread-safe (the driver serialises commands); NOT
// interrupt-safe (each waits for the network processor's answer).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The records' command numbers, and the statistics command.
#define RSI_BLE_PER_TRANSMIT_CMD_ID 19
#define RSI_BLE_PER_RECEIVE_CMD_ID 20
#define RSI_BT_PER_STATS_CMD_ID 8

#define RSI_BLE_PER_MAX_CHANNEL 39

// phy_rate of the PER records.
#define RSI_BLE_PER_PHY_1M 1
#define RSI_BLE_PER_PHY_2M 2
#define RSI_BLE_PER_PHY_CODED_125K 4  // coded, S = 8
#define RSI_BLE_PER_PHY_CODED_500K 8  // coded, S = 2

// transmit_mode.
#define RSI_BLE_PER_BURST_MODE 0       // packets, inter_pkt_gap apart
#define RSI_BLE_PER_CONTINUOUS_MODE 1  // modulated without pause: no packets to count
#define RSI_BLE_PER_CW_MODE 2          // the bare carrier

// freq_hop_en.
#define RSI_BLE_PER_NO_HOPPING 0
#define RSI_BLE_PER_FIXED_HOPPING 1
#define RSI_BLE_PER_RANDOM_HOPPING 2

// payload_type (and the direct test mode's): 0 PRBS9, 1 11110000,
// 2 10101010, 3 PRBS15, 4 11111111, 5 00000000, 6 00001111, 7 01010101.
#define RSI_BLE_PER_MAX_PAYLOAD_TYPE 7

// tx_power in dBm 1..10, or this: the highest the region allows.
#define RSI_BLE_PER_MAX_POWER 127

// PER transmit run: enable 1 starts it, 0 stops it. pkt_len 0..255 bytes;
// inter_pkt_gap 0 sends one packet per standard test interval, n sends
// one every n slots of 1.25 ms (at least the packet's length).
typedef struct {
  uint8_t cmd_ix;
  uint8_t enable;
  uint32_t access_addr;
  uint16_t pkt_len;
  uint8_t phy_rate;
  uint8_t rx_chnl_num;
  uint8_t tx_chnl_num;
  uint8_t scrambler_seed;
  uint8_t payload_type;
  uint8_t le_chnl_type;
  uint8_t tx_power;
  uint8_t transmit_mode;
  uint8_t freq_hop_en;
  uint8_t ant_sel;
  uint8_t inter_pkt_gap;
  uint8_t pll_mode;
  uint8_t rf_type;
  uint8_t rf_chain;
} rsi_ble_per_transmit_t;

// PER receive run: enable 1 starts it, 0 stops it. The receiver counts
// the packets on rx_chnl_num, in phy_rate, with access_addr.
typedef struct {
  uint8_t cmd_ix;
  uint8_t enable;
  uint32_t access_addr;
  uint8_t ext_data_len_indication;
  uint8_t phy_rate;
  uint8_t rx_chnl_num;
  uint8_t tx_chnl_num;
  uint8_t scrambler_seed;
  uint8_t le_chnl_type;
  uint8_t loop_back_mode;
  uint8_t freq_hop_en;
  uint8_t ant_sel;
  uint8_t duty_cycling_en;
  uint8_t pll_mode;
  uint8_t rf_type;
  uint8_t rf_chain;
} rsi_ble_per_receive_t;

// What a PER run did since the previous statistics read (or its start):
// packets sent, packets received with a good and a failed CRC, and their
// mean signal strength in dBm (0 without packets).
typedef struct {
  uint16_t crc_fail_cnt;
  uint16_t crc_pass_cnt;
  uint16_t tx_dones;
  int8_t rssi;
} rsi_bt_per_stats_t;

// Starts (enable 1) or stops (enable 0) a PER transmit run. Stopping when
// no transmit run is on: SL_STATUS_INVALID_STATE.
int32_t rsi_ble_per_transmit(const rsi_ble_per_transmit_t *per_tx);

// Starts (enable 1) or stops (enable 0) a PER receive run. Stopping when
// no receive run is on: SL_STATUS_INVALID_STATE.
int32_t rsi_ble_per_receive(const rsi_ble_per_receive_t *per_rx);

// The running PER test's statistics (cmd_type RSI_BT_PER_STATS_CMD_ID);
// SL_STATUS_INVALID_STATE when no PER run is on.
int32_t rsi_bt_per_stats(uint8_t cmd_type, rsi_bt_per_stats_t *per_stats);

// Direct test mode. phy: 1 1M, 2 2M, 3 coded S = 8 (125 kbit/s), 4 coded
// S = 2 (500 kbit/s).
#define RSI_BLE_TEST_PHY_1M 1
#define RSI_BLE_TEST_PHY_2M 2
#define RSI_BLE_TEST_PHY_CODED_S8 3
#define RSI_BLE_TEST_PHY_CODED_S2 4

// The access address of every direct-test-mode packet.
#define RSI_BLE_TEST_ACCESS_ADDRESS 0x71764129u

// Starts the transmitter test: packets of `tx_len` bytes (0..255) of
// payload type `mode` on `tx_rx_channel` every standard test interval.
int32_t rsi_ble_tx_test_mode(uint8_t tx_rx_channel, uint8_t phy, uint8_t tx_len, uint8_t mode);

// Starts the receiver test on `rx_channel`: it counts the good packets
// of the test's access address. `modulation` 0 standard, 1 stable index.
int32_t rsi_ble_rx_test_mode(uint8_t rx_channel, uint8_t phy, uint8_t modulation);

// Ends the running test; `num_of_pkts` gets the good packets a receiver
// test counted (0 after a transmitter test). SL_STATUS_INVALID_STATE when
// no test runs.
int32_t rsi_ble_end_test_mode(uint16_t *num_of_pkts);

#ifdef __cplusplus
}
#endif
