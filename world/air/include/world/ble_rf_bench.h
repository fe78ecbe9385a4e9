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
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "nwp_ble_rf_sim.h"

namespace world {

class BleRfBench final : public NwpBleRfAir {
 public:
  // Attaches itself to the network processor's BLE radio; build it before
  // the run, destroy it after.
  BleRfBench();
  ~BleRfBench() override;
  BleRfBench(const BleRfBench &) = delete;
  BleRfBench &operator=(const BleRfBench &) = delete;

  // One emission of the device, with its span (stop_ns 0 while it runs).
  struct Emission {
    NwpBleTestTransmission transmission;
    uint64_t start_ns;
    uint64_t stop_ns;
  };
  std::vector<Emission> emissions() const;

  // The packets one emission put on the air in `span_ns` of running.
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
  void tune_receiver(const Receiver &receiver);

  // What the receiver took since it was tuned (a running emission up to
  // now), and the power of the latest emission it took.
  struct Received {
    uint64_t crc_pass = 0;
    uint64_t crc_fail = 0;
    int32_t power_dbm = 0;
  };
  Received received();

  // A test transmitter on `channel`: packets_per_second packets at evenly
  // spaced times from virtual time 0 in `phy` with `access_address`, each
  // failing its CRC at the device with probability `loss`, received at
  // `rssi_dbm`. Replaces the channel's earlier one; 0 packets per second
  // removes it.
  struct Transmitter {
    uint8_t channel;
    uint8_t phy;
    uint32_t access_address;
    uint32_t packets_per_second;
    double loss;
    int32_t rssi_dbm;
  };
  void set_transmitter(const Transmitter &transmitter);
  // Restarts the losses' random draws; the same seed gives the same losses.
  void seed(uint64_t seed);

  // NwpBleRfAir.
  void test_transmission_started(const NwpBleTestTransmission &transmission) override;
  void test_transmission_stopped() override;
  NwpBleTestReception test_packets_received(uint8_t channel, uint8_t phy, uint32_t access_address, uint64_t from_ns,
                                            uint64_t to_ns) override;

 private:
  // Packets on the receiver's channel, PHY and address over every emission.
  uint64_t matching_packets(int32_t *power_dbm) const;

  mutable std::mutex mutex_;
  std::vector<Emission> emissions_;
  std::map<uint8_t, Transmitter> transmitters_;
  Receiver receiver_{};
  bool tuned_ = false;
  uint64_t baseline_ = 0;  // matching packets before the receiver was tuned
  uint64_t drawn_ = 0;     // matching packets since then whose fate is drawn
  uint64_t passed_ = 0;  // of the drawn ones
  uint64_t failed_ = 0;
  int32_t power_dbm_ = 0;
  std::mt19937_64 random_{1};
};

}  // namespace world
