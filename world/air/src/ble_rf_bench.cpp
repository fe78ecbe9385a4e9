// The BLE radio test bench: the device's emissions logged with their virtual
// spans, the receiver's packets counted from each emission's packet period
// with their losses drawn once each, and the test transmitters' packets.
#include "world/ble_rf_bench.h"

#include "vcore.h"
#include "world/paced_draws.h"

namespace world {

BleRfBench::BleRfBench() { nwp_ble_sim_set_rf_air(this); }

BleRfBench::~BleRfBench() { nwp_ble_sim_set_rf_air(nullptr); }

// Counts whole packets only: a span of 2,000,000 ns at a period of 625,000 ns gives 3. A period of
// 0 counts as none, which also avoids dividing by zero.
uint64_t BleRfBench::packets_in(const NwpBleTestTransmission &transmission, uint64_t span_ns) {
  return transmission.packet_period_ns == 0 ? 0 : span_ns / transmission.packet_period_ns;
}

// The caller holds mutex_. `*power_dbm` is written only when an emission matches and ends up as
// the latest match's power, since the log runs oldest first.
uint64_t BleRfBench::matching_packets(int32_t *power_dbm) const {
  const uint64_t now = vcore_now_ns();
  uint64_t packets = 0;
  for (const Emission &emission : emissions_) {
    const NwpBleTestTransmission &t = emission.transmission;
    if (t.channel != receiver_.channel || t.phy != receiver_.phy || t.access_address != receiver_.access_address ||
        t.hopping != RSI_BLE_PER_NO_HOPPING) {
      continue;
    }
    packets += packets_in(t, span_ns(emission, now));
    if (power_dbm != nullptr) *power_dbm = t.power_dbm;
  }
  return packets;
}

void BleRfBench::tune_receiver(const Receiver &receiver) {
  std::lock_guard<std::mutex> lock(mutex_);
  receiver_ = receiver;
  tuned_ = true;
  // Must follow the assignment of receiver_, which matching_packets() filters by. Packets already
  // sent by now are subtracted later, so a newly tuned receiver starts from zero.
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
  // Draws only for packets new since the last call: with 100 already drawn and a total of 130, it
  // draws 30. Earlier results therefore stay fixed however often this is called.
  draw_losses(total - drawn_, receiver_.loss, random_, &draws);
  drawn_ = total;
  passed_ = draws.passed;
  failed_ = draws.failed;
  return {passed_, failed_, power_dbm_};
}

void BleRfBench::test_transmission_started(const NwpBleTestTransmission &transmission) { log_started(transmission); }

void BleRfBench::test_transmission_stopped() { log_stopped(); }

NwpBleTestReception BleRfBench::test_packets_received(uint8_t channel, uint8_t phy, uint32_t access_address,
                                                     uint64_t from_ns, uint64_t to_ns) {
  std::lock_guard<std::mutex> lock(mutex_);
  const Transmitter *transmitter = transmitter_on(channel);
  // Channel, PHY and access address must all match; otherwise the reception is all zeros.
  if (transmitter == nullptr || transmitter->phy != phy || transmitter->access_address != access_address) return {};
  return reception_from<NwpBleTestReception>(*transmitter, from_ns, to_ns);
}

}  // namespace world
