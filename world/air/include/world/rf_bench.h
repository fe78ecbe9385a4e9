// A radio test bench in the air around the chip: a measuring receiver that
// sees what the device's transmitter emits (frames, power and carrier per
// channel), and test transmitters that send frames on a channel at a chosen
// rate, loss and signal strength for the device's receive statistics.
//
// Thread-safety: every call is thread-safe; the NwpRfAir calls come from
// the simulation's context. Times are virtual (vcore_now_ns).
#pragma once

#include <cstdint>

#include "nwp_rf_sim.h"
#include "world/radio_test_bench.h"

namespace world {

// A test transmitter on `channel`: frames_per_second frames at evenly spaced
// times from virtual time 0, each lost (a failed check at the device) with
// probability `loss`, received at `rssi_dbm`.
struct RfTestTransmitter {
  uint16_t channel;
  uint32_t frames_per_second;
  double loss;
  int32_t rssi_dbm;
};

class RfBench final
    : public NwpRfAir,
      public RadioTestBench<NwpRfTransmission, RfTestTransmitter, &RfTestTransmitter::frames_per_second> {
 public:
  // Attaches itself to the network processor's radio; build it before the
  // run, destroy it after.
  RfBench();
  ~RfBench() override;
  RfBench(const RfBench &) = delete;
  RfBench &operator=(const RfBench &) = delete;

  // What set_transmitter() takes.
  using Transmitter = RfTestTransmitter;

  // What the receiver measured on one channel over every emission so far
  // (a running one up to now): whole frames, time on air, and the power and
  // carrier of the latest emission there.
  struct ChannelSeen {
    uint64_t frames = 0;
    uint64_t on_air_ns = 0;
    uint32_t emissions = 0;
    int32_t power_dbm = 0;
    int64_t carrier_hz = 0;
  };
  // Thread-safe, not interrupt-safe.
  ChannelSeen seen(uint16_t channel) const;

  // The frames one emission put on the air in `span_ns` of running.
  // Thread-safe and interrupt-safe (pure).
  static uint64_t frames_in(const NwpRfTransmission &transmission, uint64_t span_ns);

  // NwpRfAir.
  void transmission_started(const NwpRfTransmission &transmission) override;
  void transmission_stopped() override;
  NwpRfReception frames_received(uint16_t channel, uint64_t from_ns, uint64_t to_ns) override;
};

}  // namespace world
