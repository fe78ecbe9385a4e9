// The network processor's radio test bench: transmit tests handed to the
// air as emissions, receive statistics reported once a second from what the
// air delivers, and the calibration values (gain offsets, crystal tuning,
// frequency correction, EVM offsets, DPD data) that the radio stores and
// applies to what it sends.
//
// Runs in the simulation's running context, as the Wi-Fi station does; the
// report timer carries a sequence number so that a stopped report's event
// does nothing.
#include <cstring>

#include "nwp_core.h"
#include "nwp_rf_sim.h"
#include "vcore.h"

namespace {

// A transmit start checks the request, keeps it in the one shared Radio record and hands the air
// an emission built from it; a frequency change builds that emission again from the kept request.
// A receive start arms a one-second event that posts the counts and arms its successor until a
// stop or power-off. Transmitting and receiving exclude each other. Calibration writes do not
// touch a running emission, which keeps the values it was built with. DPD points are collected
// after a transmit test and stored by a later calibration write.
constexpr uint64_t kNsPerMs = 1000000u;
constexpr uint64_t kReportIntervalNs = 1000u * kNsPerMs;
constexpr uint64_t kDsssPreambleNs = 192000u;  // long preamble and header of the 802.11b rates
constexpr uint64_t kOfdmPreambleNs = 20000u;
constexpr uint64_t kBurstGapNs = 100000u;      // between burst frames when the request gives no delay
constexpr int64_t kCwLowShiftHz = -2500000;
constexpr int64_t kCwHighShiftHz = 5000000;

struct Rate {
  uint16_t code;
  uint32_t kbps;
};

// The codes a transmit test accepts. The bit rate must not be zero, since emission() divides by
// it, and a code up to 6 gets the long 802.11b preamble.
constexpr Rate kRates[] = {
    {0, 1000},    {2, 2000},    {4, 5500},    {6, 11000},   {139, 6000},  {143, 9000},  {138, 12000},
    {142, 18000}, {137, 24000}, {141, 36000}, {136, 48000}, {140, 54000}, {256, 6500},  {257, 13000},
    {258, 19500}, {259, 26000}, {260, 39000}, {261, 52000}, {262, 58500}, {263, 65000}, {775, 72200},
};

struct Radio {
  NwpRfAir *air = nullptr;
  int64_t carrier_error_hz = 0;
  // Moved on at each start, stop and power-off; a report event carrying an older number is
  // ignored.
  uint32_t report_sequence = 0;
  uint64_t report_from_ns = 0;
  // Set by a transmit start and used up by one DPD calibration.
  bool transmitted_since_dpd = false;
  bool calibration_written[2] = {};
  NwpSimRfState state = {};
};

Radio &radio() {
  static Radio r;
  return r;
}

const Rate *find_rate(uint16_t code) {
  for (const Rate &rate : kRates) {
    if (rate.code == code) return &rate;
  }
  return nullptr;
}

bool dsss(uint16_t code) { return code <= 6; }

// The stored values that apply: flash once written, else efuse.
const sl_si91x_calibration_read_t &applied_calibration() {
  // The choice is per target, not per value: once a flash write is accepted, flash supplies the
  // gain offsets even if that write carried other values.
  const Radio &r = radio();
  return r.state.calibration[r.calibration_written[SL_SI91X_BURN_INTO_FLASH] ? SL_SI91X_BURN_INTO_FLASH
                                                                             : SL_SI91X_BURN_INTO_EFUSE];
}

// Channel 14 is tested first, because it would otherwise fall into the group of channels 10 and
// up.
int32_t gain_offset(uint16_t channel) {
  const sl_si91x_calibration_read_t &values = applied_calibration();
  if (channel == 14) return values.gain_offset_ch14;
  if (channel <= 4) return values.gain_offset[0];
  if (channel <= 9) return values.gain_offset[1];
  return values.gain_offset[2];
}

// The rate must be in kRates, as find_rate's result is used unchecked; nwp_rf_transmit_start makes
// sure of it before it keeps the request.
NwpRfTransmission emission(const sl_si91x_request_tx_test_info_t &info) {
  const Radio &r = radio();
  NwpRfTransmission t = {};
  t.channel = info.channel;
  t.mode = info.mode;
  t.rate_code = info.rate;
  t.bitrate_kbps = find_rate(info.rate)->kbps;
  t.length = info.length;
  // The gain offset is added after the maximum is filled in, so an offset of 2 sends a
  // maximum-power request 2 above kNwpRfMaxPowerDbm.
  const int32_t requested = info.power == SL_WIFI_TEST_MAX_POWER ? kNwpRfMaxPowerDbm : info.power;
  t.power_dbm = requested + gain_offset(info.channel);
  // The correction is subtracted, so a carrier error of 30000 Hz is cancelled by a correction of
  // 30 kHz.
  t.carrier_hz = nwp_rf_channel_hz(info.channel) + r.carrier_error_hz -
                 int64_t{r.state.frequency_correction_khz} * 1000;
  if (info.mode == SL_WIFI_TEST_CONTINUOUS_WAVE_MODE_2_LOW) t.carrier_hz += kCwLowShiftHz;
  if (info.mode == SL_WIFI_TEST_CONTINUOUS_WAVE_MODE_2_HIGH) t.carrier_hz += kCwHighShiftHz;
  if (info.mode == SL_WIFI_TEST_BURST_MODE || info.mode == SL_WIFI_TEST_CONTINUOUS_MODE) {
    // Bits times 1000000 over kbit/s gives nanoseconds: 1000 bytes at 1000 kbit/s take 8000000 ns,
    // 8192000 ns with the long preamble. 1500 bytes reach 12000000000 before the division, hence
    // 64 bits.
    const uint64_t airtime = (dsss(info.rate) ? kDsssPreambleNs : kOfdmPreambleNs) +
                             uint64_t{info.length} * 8u * 1000000u / t.bitrate_kbps;
    const uint64_t gap = info.mode == SL_WIFI_TEST_CONTINUOUS_MODE ? 0
                         : info.delay != 0                          ? uint64_t{info.delay} * 1000u
                                                                    : kBurstGapNs;
    t.frame_period_ns = airtime + gap;
    // Continuous mode leaves the limit at 0, and the carrier modes leave both the period and the
    // limit at 0.
    t.frame_limit = info.mode == SL_WIFI_TEST_BURST_MODE ? info.no_of_pkts : 0;
  }
  return t;
}

void on_report(void *context) {
  Radio &r = radio();
  // A scheduled event is not withdrawn by a stop, so one from an earlier run can still arrive; its
  // number no longer matches and its chain ends here.
  if (reinterpret_cast<uintptr_t>(context) != r.report_sequence || !r.state.receiving) return;
  const uint64_t now = vcore_now_ns();
  NwpRfReception received = {};
  // Consecutive windows meet at `now`, so no time is counted twice or left out. With no air
  // attached the report still goes out, with zero counts.
  if (r.air != nullptr) received = r.air->frames_received(r.state.receive_channel, r.report_from_ns, now);
  r.report_from_ns = now;
  NwpEvent event = {};
  event.kind = NwpEventKind::WifiStatsReport;
  // Held at the field's limit instead of wrapping: 70000 frames report as 65535.
  event.stats.crc_pass = static_cast<uint16_t>(received.crc_pass > 0xFFFF ? 0xFFFF : received.crc_pass);
  event.stats.crc_fail = static_cast<uint16_t>(received.crc_fail > 0xFFFF ? 0xFFFF : received.crc_fail);
  // The signal goes out as a magnitude, -47 dBm as 47, and as 0 when no frame came in.
  event.stats.cal_rssi = static_cast<uint16_t>(received.crc_pass + received.crc_fail == 0 ? 0 : -received.rssi_dbm);
  nwp_post_event(event);
  vcore_event_after(kReportIntervalNs, on_report, reinterpret_cast<void *>(uintptr_t{r.report_sequence}));
}

bool valid_power(uint16_t power) { return power == SL_WIFI_TEST_MAX_POWER || (power >= 2 && power <= 18); }

}  // namespace

// Channel 14 lies off the 5 MHz grid: channel 6 gives 2437 MHz, but the same formula would put 14
// at 2477 MHz.
int64_t nwp_rf_channel_hz(uint16_t channel) {
  return channel == 14 ? 2484000000LL : 2407000000LL + 5000000LL * channel;
}

// The air is borrowed and must outlive its use here. A test already running is not announced to a
// new air until the next start or frequency change.
void nwp_sim_set_rf_air(NwpRfAir *air) { radio().air = air; }

void nwp_sim_set_carrier_error_hz(int64_t error_hz) { radio().carrier_error_hz = error_hz; }

NwpSimRfState nwp_sim_rf_state() { return radio().state; }

// Drops what the radio holds only while powered. Calibration, stored EVM and DPD data, the
// antenna, the counters and the carrier error stay.
void nwp_rf_power_off() {
  Radio &r = radio();
  if (r.state.transmitting && r.air != nullptr) r.air->transmission_stopped();
  ++r.report_sequence;
  r.state.transmitting = false;
  r.state.receiving = false;
  r.state.frequency_correction_khz = 0;
  r.state.evm_offset = {};
  r.state.dpd_collected.clear();
  r.transmitted_since_dpd = false;
}

void nwp_rf_reset() {
  Radio &r = radio();
  // Comes first, while the air is still known, so that a running emission is ended there.
  nwp_rf_power_off();
  const uint32_t sequence = r.report_sequence;
  r = Radio{};
  // The number goes on from its old value; restarting at 0 could let a pending report event match
  // a later run.
  r.report_sequence = sequence + 1;
}

sl_status_t nwp_rf_transmit_start(const sl_si91x_request_tx_test_info_t &info) {
  Radio &r = radio();
  if (r.state.transmitting || r.state.receiving) return SL_STATUS_INVALID_STATE;
  if (info.channel < 1 || info.channel > 14 || find_rate(info.rate) == nullptr ||
      info.mode > SL_WIFI_TEST_CONTINUOUS_WAVE_MODE_2_HIGH || info.length < 24 || info.length > 1500 ||
      !valid_power(info.power)) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  r.state.transmitting = true;
  // Kept beyond the stop: the frequency change re-emits it and the DPD calibration takes its
  // channel from it.
  r.state.transmit = info;
  ++r.state.transmit_starts;
  r.transmitted_since_dpd = true;
  if (r.air != nullptr) r.air->transmission_started(emission(info));
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_transmit_stop() {
  Radio &r = radio();
  if (!r.state.transmitting) return SL_STATUS_INVALID_STATE;
  r.state.transmitting = false;
  if (r.air != nullptr) r.air->transmission_stopped();
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_set_antenna(sl_wifi_antenna_t antenna) {
  switch (antenna) {
    case SL_WIFI_ANTENNA_1:
    case SL_WIFI_ANTENNA_2:
    case SL_WIFI_ANTENNA_EXTERNAL:
    case SL_WIFI_ANTENNA_INTERNAL:
      radio().state.antenna = antenna;
      return SL_STATUS_OK;
  }
  return SL_STATUS_INVALID_PARAMETER;
}

sl_status_t nwp_rf_stats_start(uint16_t channel) {
  Radio &r = radio();
  if (r.state.receiving || r.state.transmitting) return SL_STATUS_INVALID_STATE;
  if (channel < 1 || channel > 14) return SL_STATUS_INVALID_PARAMETER;
  r.state.receiving = true;
  r.state.receive_channel = channel;
  r.report_from_ns = vcore_now_ns();
  // A new number for each run, so that a restart within a second does not leave two report chains
  // going.
  ++r.report_sequence;
  vcore_event_after(kReportIntervalNs, on_report, reinterpret_cast<void *>(uintptr_t{r.report_sequence}));
  return SL_STATUS_IN_PROGRESS;
}

// What arrived since the last report is not reported.
sl_status_t nwp_rf_stats_stop() {
  Radio &r = radio();
  if (!r.state.receiving) return SL_STATUS_INVALID_STATE;
  r.state.receiving = false;
  ++r.report_sequence;
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_calibration_write(const sl_si91x_calibration_write_t &data) {
  constexpr uint32_t kKnown =
      SL_SI91X_BURN_GAIN_OFFSET | SL_SI91X_BURN_FREQ_OFFSET | SL_SI91X_BURN_GAIN_OFFSET_CH14 | SL_SI91X_BURN_DPD_DATA;
  // One known flag is enough; unknown bits beside it are ignored.
  if (data.target > SL_SI91X_BURN_INTO_FLASH || (data.flags & kKnown) == 0) return SL_STATUS_INVALID_PARAMETER;
  Radio &r = radio();
  sl_si91x_calibration_read_t &stored = r.state.calibration[data.target];
  stored.target = data.target;
  if (data.flags & SL_SI91X_BURN_GAIN_OFFSET) std::memcpy(stored.gain_offset, data.gain_offset, sizeof stored.gain_offset);
  if (data.flags & SL_SI91X_BURN_FREQ_OFFSET) stored.xo_ctune = data.xo_ctune;
  if (data.flags & SL_SI91X_BURN_GAIN_OFFSET_CH14) stored.gain_offset_ch14 = data.gain_offset_ch14;
  if (data.flags & SL_SI91X_BURN_DPD_DATA) {
    // Moved, not copied, into one store shared by both targets. With nothing collected, the write
    // leaves that store empty.
    r.state.dpd_stored = r.state.dpd_collected;
    r.state.dpd_collected.clear();
  }
  r.calibration_written[data.target] = true;
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_calibration_read(uint8_t target, sl_si91x_calibration_read_t *out) {
  if (target > SL_SI91X_BURN_INTO_FLASH) return SL_STATUS_INVALID_PARAMETER;
  *out = radio().state.calibration[target];
  // Set here because a target not yet written has no target number in its record.
  out->target = target;
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_frequency_offset(int32_t offset_khz) {
  Radio &r = radio();
  if (!r.state.transmitting) return SL_STATUS_INVALID_STATE;
  // Corrections add up: 10 and then -4 leave 6 kHz until power-off.
  r.state.frequency_correction_khz += offset_khz;
  // The running emission moves at once.
  if (r.air != nullptr) {
    r.air->transmission_stopped();
    r.air->transmission_started(emission(r.state.transmit));
  }
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_evm_offset(const sl_si91x_evm_offset_t &offset) {
  Radio &r = radio();
  if (r.state.transmitting) return SL_STATUS_INVALID_STATE;
  if (offset.evm_index > 4) return SL_STATUS_INVALID_PARAMETER;
  r.state.evm_offset = offset;
  ++r.state.evm_offsets_set;
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_evm_write(const sl_si91x_evm_write_t &data) {
  if (data.target > SL_SI91X_BURN_INTO_FLASH || (data.flags & SL_SI91X_EVM_OFFSET_CUST_0) == 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  radio().state.evm_stored[data.target] = data;
  return SL_STATUS_OK;
}

sl_status_t nwp_rf_dpd_calibration(uint16_t power_index) {
  Radio &r = radio();
  // Each point needs its own finished transmit test: start, stop, calibrate. A second calibration
  // without a new start is refused.
  if (r.state.transmitting || !r.transmitted_since_dpd) return SL_STATUS_INVALID_STATE;
  r.transmitted_since_dpd = false;
  r.state.dpd_collected.push_back({r.state.transmit.channel, power_index, vcore_now_ns()});
  return SL_STATUS_OK;
}
