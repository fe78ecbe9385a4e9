// The BLE radio test bench: the device's emissions logged with their virtual
// spans, the receiver's packets counted from each emission's packet period
// with their losses drawn once each, and the test transmitters' packets.
#include "world/ble_rf_bench.h"

#include "paced_draws.h"
#include "vcore.h"

namespace world {

BleRfBench::BleRfBench() { nwp_ble_sim_set_rf_air(this); }

BleRfBench::~BleRfBench() { nwp_ble_sim_set_rf_air(nullptr); }

std::vector<BleRfBench::Emission> BleRfBench::emissions() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return emissions_;
}

uint64_t BleRfBench::packets_in(const NwpBleTestTransmission &transmission, uint64_t span_ns) {
  return transmission.packet_period_ns == 0 ? 0 : span_ns / transmission.packet_period_ns;
}

uint64_t BleRfBench::matching_packets(int32_t *power_dbm) const {
  const uint64_t now = vcore_now_ns();
  uint64_t packets = 0;
  for (const Emission &emission : emissions_) {
    const NwpBleTestTransmission &t = emission.transmission;
    if (t.channel != receiver_.channel || t.phy != receiver_.phy || t.access_address != receiver_.access_address ||
        t.hopping != RSI_BLE_PER_NO_HOPPING) {
      continue;
    }
    packets += packets_in(t, (emission.stop_ns != 0 ? emission.stop_ns : now) - emission.start_ns);
    if (power_dbm != nullptr) *power_dbm = t.power_dbm;
  }
  return packets;
}

void BleRfBench::tune_receiver(const Receiver &receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_ = receiver;
  tuned_ = true;
  baseline_ = matching_packets(nullptr);
  drawn_ = 0;
  passed_ = 0;
  failed_ = 0;
  power_dbm_ = 0;
}

BleRfBench::Received BleRfBench::received() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!tuned_) return {};
  const uint64_t total = matching_packets(&power_dbm_) - baseline_;
  PacedDraws draws{passed_, failed_};
  draw_losses(total - drawn_, receiver_.loss, random_, &draws);
  drawn_ = total;
  passed_ = draws.passed;
  failed_ = draws.failed;
  return {passed_, failed_, power_dbm_};
}

void BleRfBench::set_transmitter(const Transmitter &transmitter) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (transmitter.packets_per_second == 0) {
    transmitters_.erase(transmitter.channel);
  } else {
    transmitters_[transmitter.channel] = transmitter;
  }
}

void BleRfBench::seed(uint64_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  random_.seed(seed);
}

void BleRfBench::test_transmission_started(const NwpBleTestTransmission &transmission) {
  std::lock_guard<std::mutex> lock(mutex_);
  emissions_.push_back({transmission, vcore_now_ns(), 0});
}

void BleRfBench::test_transmission_stopped() {
  const uint64_t now = vcore_now_ns();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!emissions_.empty() && emissions_.back().stop_ns == 0) emissions_.back().stop_ns = now > 0 ? now : 1;
}

NwpBleTestReception BleRfBench::test_packets_received(uint8_t channel, uint8_t phy, uint32_t access_address,
                                                     uint64_t from_ns, uint64_t to_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  NwpBleTestReception received = {};
  const auto found = transmitters_.find(channel);
  if (found == transmitters_.end()) return received;
  const Transmitter &transmitter = found->second;
  if (transmitter.phy != phy || transmitter.access_address != access_address) return received;
  PacedDraws draws;
  draw_losses(paced_units(1000000000u / transmitter.packets_per_second, from_ns, to_ns), transmitter.loss, random_,
              &draws);
  received.crc_pass = static_cast<uint32_t>(draws.passed);
  received.crc_fail = static_cast<uint32_t>(draws.failed);
  received.rssi_dbm = transmitter.rssi_dbm;
  return received;
}

}  // namespace world
