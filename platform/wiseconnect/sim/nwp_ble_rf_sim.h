// The simulated BLE radio's test modes as the world and the tests see them:
// what a transmit test emits (to an NwpBleRfAir that measures it), the
// packets a receive test counts (from the same air), and the test's state.
//
// Host-side only; not thread-safe: attach and read from the simulation's
// running context or before a run, as the rest of nwp_sim.h.
#pragma once

#include <cstdint>

#include "rsi_ble_per_apis.h"

// One emission of a test transmitter, as it leaves the antenna.
struct NwpBleTestTransmission {
  uint8_t channel;          // RF channel 0..39
  uint8_t phy;              // RSI_BLE_TEST_PHY_* (1M, 2M, coded S = 8, coded S = 2)
  uint32_t access_address;
  uint16_t length;          // payload bytes per packet
  uint8_t payload_type;     // 0..7
  uint8_t mode;             // RSI_BLE_PER_*_MODE; the direct test mode sends bursts
  uint8_t hopping;          // RSI_BLE_PER_*_HOPPING
  int32_t power_dbm;
  uint64_t packet_ns;         // one packet's time on the air
  uint64_t packet_period_ns;  // from one packet's start to the next; 0 without packets (continuous, CW)
};

// The packets a receiver took in a span of time.
struct NwpBleTestReception {
  uint32_t crc_pass;
  uint32_t crc_fail;
  int32_t rssi_dbm;  // their mean signal strength (0 without packets)
};

class NwpBleRfAir {
 public:
  virtual ~NwpBleRfAir() = default;
  // The test transmitter started `transmission` now (vcore_now_ns) or stopped it.
  virtual void test_transmission_started(const NwpBleTestTransmission &transmission) = 0;
  virtual void test_transmission_stopped() = 0;
  // What reached a receiver tuned to `channel`, `phy` and `access_address`
  // in [from_ns, to_ns).
  virtual NwpBleTestReception test_packets_received(uint8_t channel, uint8_t phy, uint32_t access_address,
                                                    uint64_t from_ns, uint64_t to_ns) = 0;
};

// Null detaches it: test transmissions go nowhere, receivers hear nothing.
void nwp_ble_sim_set_rf_air(NwpBleRfAir *air);

// The power of RSI_BLE_PER_MAX_POWER, and of the direct test mode.
inline constexpr int32_t kNwpBleMaxPowerDbm = 20;
inline constexpr int32_t kNwpBleTestModePowerDbm = 10;

// A packet's time on the air: preamble, access address, header, `length`
// payload bytes and CRC at `phy`'s rate (coded: with its coding).
uint64_t nwp_ble_test_packet_ns(uint8_t phy, uint16_t length);
// The standard test interval: the packet's time plus 249 us, rounded up
// to a multiple of 625 us.
uint64_t nwp_ble_test_interval_ns(uint8_t phy, uint16_t length);
// The centre frequency of RF channel 0..39 in Hz.
int64_t nwp_ble_channel_hz(uint8_t channel);

struct NwpBleTestState {
  enum class Test : uint8_t { None, PerTransmit, PerReceive, Transmitter, Receiver };
  Test test;                           // the running test
  Test last;                           // the running or last test
  NwpBleTestTransmission transmission;  // of the running or last transmit test
  uint8_t receive_channel;             // of the running or last receive test
  uint8_t receive_phy;                 // RSI_BLE_TEST_PHY_*
  uint32_t receive_access_address;
  rsi_ble_per_transmit_t per_transmit;  // the last started
  rsi_ble_per_receive_t per_receive;
  uint32_t starts;
  uint32_t stats_reads;
};
NwpBleTestState nwp_ble_sim_test_state();
