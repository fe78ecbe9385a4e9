// A BLE radio test bench in the air around the chip: a measuring receiver
// that counts the packets the device's test transmitter sends it (on its
// channel, PHY and access address, losing each with a set probability),
// and test transmitters that send packets on a channel at a chosen rate,
// loss and signal strength for the device's receive tests.
//
// A hopping emission is logged but not followed by the receiver, which
// stays on its channel. Thread-safety: every call is thread-safe; the
// NwpBleRfAir calls come from the simulation's context. Times are virtual
// (vcore_now_ns).
#pragma once

#include <cstdint>

#include "nwp_ble_rf_sim.h"
#include "world/radio_test_bench.h"

namespace world {

// A BLE test transmitter on `channel`: packets_per_second packets at evenly
// spaced times from virtual time 0 in `phy` with `access_address`, each
// failing its CRC at the device with probability `loss`, received at
// `rssi_dbm`.
struct BleTestTransmitter {
  uint8_t channel;
  uint8_t phy;
  uint32_t access_address;
  uint32_t packets_per_second;
  double loss;
  int32_t rssi_dbm;
};

class BleRfBench final
    : public NwpBleRfAir,
      public RadioTestBench<NwpBleTestTransmission, BleTestTransmitter, &BleTestTransmitter::packets_per_second> {
 public:
  // Attaches itself to the network processor's BLE radio; build it before
  // the run, destroy it after.
  BleRfBench();
  ~BleRfBench() override;
  BleRfBench(const BleRfBench &) = delete;
  BleRfBench &operator=(const BleRfBench &) = delete;

  // What set_transmitter() takes.
  using Transmitter = BleTestTransmitter;

  // The packets one emission put on the air in `span_ns` of running.
  // Thread-safe and interrupt-safe (pure).
  static uint64_t packets_in(const NwpBleTestTransmission &transmission, uint64_t span_ns);

  // Tunes the measuring receiver and restarts its counts: it takes the
  // packets sent from now on on `channel` in `phy` with `access_address`,
  // each one failing its CRC with probability `loss`.
  struct Receiver {
    uint8_t channel;
    uint8_t phy;  // RSI_BLE_TEST_PHY_*
    uint32_t access_address;
    double loss;
  };
  // Thread-safe, not interrupt-safe.
  void tune_receiver(const Receiver &receiver);

  // What the receiver took since it was tuned (a running emission up to
  // now), and the power of the latest emission it took.
  struct Received {
    uint64_t crc_pass = 0;
    uint64_t crc_fail = 0;
    int32_t power_dbm = 0;
  };
  // Thread-safe, not interrupt-safe.
  Received received();

  // NwpBleRfAir.
  void test_transmission_started(const NwpBleTestTransmission &transmission) override;
  void test_transmission_stopped() override;
  NwpBleTestReception test_packets_received(uint8_t channel, uint8_t phy, uint32_t access_address, uint64_t from_ns,
                                            uint64_t to_ns) override;

 private:
  // Packets on the receiver's channel, PHY and address over every emission.
  uint64_t matching_packets(int32_t *power_dbm) const;

  Receiver receiver_{};
  bool tuned_ = false;
  uint64_t baseline_ = 0;  // matching packets before the receiver was tuned
  uint64_t drawn_ = 0;     // matching packets since then whose fate is drawn
  uint64_t passed_ = 0;  // of the drawn ones
  uint64_t failed_ = 0;
  int32_t power_dbm_ = 0;
};

}  // namespace world
