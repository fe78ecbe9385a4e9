// The radio test bench: emissions logged with their virtual spans, frames
// counted from each emission's frame period, and the test transmitters'
// frames with their losses drawn from a seeded generator.
#include "world/rf_bench.h"

#include "vcore.h"

namespace world {

RfBench::RfBench() { nwp_sim_set_rf_air(this); }

RfBench::~RfBench() { nwp_sim_set_rf_air(nullptr); }

uint64_t RfBench::frames_in(const NwpRfTransmission &transmission, uint64_t span_ns) {
  if (transmission.frame_period_ns == 0) return 0;
  const uint64_t frames = span_ns / transmission.frame_period_ns;
  return transmission.frame_limit != 0 && frames > transmission.frame_limit ? transmission.frame_limit : frames;
}

RfBench::ChannelSeen RfBench::seen(uint16_t channel) const {
  const uint64_t now = vcore_now_ns();
  std::lock_guard<std::mutex> lock(mutex_);
  ChannelSeen seen;
  for (const Emission &emission : emissions_) {
    if (emission.transmission.channel != channel) continue;
    const uint64_t span = span_ns(emission, now);
    seen.frames += frames_in(emission.transmission, span);
    seen.on_air_ns += span;
    seen.emissions++;
    seen.power_dbm = emission.transmission.power_dbm;
    seen.carrier_hz = emission.transmission.carrier_hz;
  }
  return seen;
}

void RfBench::transmission_started(const NwpRfTransmission &transmission) { log_started(transmission); }

void RfBench::transmission_stopped() { log_stopped(); }

NwpRfReception RfBench::frames_received(uint16_t channel, uint64_t from_ns, uint64_t to_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Transmitter *transmitter = transmitter_on(channel);
  if (transmitter == nullptr || to_ns <= from_ns) return {};
  return reception_from<NwpRfReception>(*transmitter, from_ns, to_ns);
}

}  // namespace world
