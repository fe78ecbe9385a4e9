// The radio test bench: emissions logged with their virtual spans, frames
// counted from each emission's frame period, and the test transmitters'
// frames with their losses drawn from a seeded generator.
#include "world/rf_bench.h"

#include "paced_draws.h"
#include "vcore.h"

namespace world {

RfBench::RfBench() { nwp_sim_set_rf_air(this); }

RfBench::~RfBench() { nwp_sim_set_rf_air(nullptr); }

std::vector<RfBench::Emission> RfBench::emissions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return emissions_;
}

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
    const uint64_t span = (emission.stop_ns != 0 ? emission.stop_ns : now) - emission.start_ns;
    seen.frames += frames_in(emission.transmission, span);
    seen.on_air_ns += span;
    seen.emissions++;
    seen.power_dbm = emission.transmission.power_dbm;
    seen.carrier_hz = emission.transmission.carrier_hz;
  }
  return seen;
}

void RfBench::set_transmitter(const Transmitter &transmitter) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (transmitter.frames_per_second == 0) {
    transmitters_.erase(transmitter.channel);
  } else {
    transmitters_[transmitter.channel] = transmitter;
  }
}

void RfBench::seed(uint64_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  random_.seed(seed);
}

void RfBench::transmission_started(const NwpRfTransmission &transmission) {
  std::lock_guard<std::mutex> lock(mutex_);
  emissions_.push_back({transmission, vcore_now_ns(), 0});
}

void RfBench::transmission_stopped() {
  const uint64_t now = vcore_now_ns();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!emissions_.empty() && emissions_.back().stop_ns == 0) emissions_.back().stop_ns = now > 0 ? now : 1;
}

NwpRfReception RfBench::frames_received(uint16_t channel, uint64_t from_ns, uint64_t to_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  NwpRfReception received = {};
  const auto found = transmitters_.find(channel);
  if (found == transmitters_.end() || to_ns <= from_ns) return received;
  const Transmitter &transmitter = found->second;
  PacedDraws draws;
  draw_losses(paced_units(1000000000u / transmitter.frames_per_second, from_ns, to_ns), transmitter.loss, random_,
              &draws);
  received.crc_pass = static_cast<uint32_t>(draws.passed);
  received.crc_fail = static_cast<uint32_t>(draws.failed);
  received.rssi_dbm = transmitter.rssi_dbm;
  return received;
}

}  // namespace world
