// The simulated network processor's radio test bench, as the world and the
// tests see it: what the transmitter emits (to an NwpRfAir that measures
// it), the frames the receiver counts for the receive statistics (from the
// same air), and the calibration values the radio stores and applies.
//
// Host-side only; not thread-safe: attach and read from the simulation's
// running context or before a run, as the rest of nwp_sim.h.
#pragma once

#include <cstdint>
#include <vector>

#include "sl_wifi_rf_test.h"

// One emission of a transmit test, as it leaves the antenna.
struct NwpRfTransmission {
  uint16_t channel;
  uint16_t mode;          // SL_WIFI_TEST_*_MODE
  uint16_t rate_code;
  uint32_t bitrate_kbps;  // of the rate code
  uint16_t length;        // bytes per frame
  int64_t carrier_hz;     // the emission's centre: the channel's, the mode's shift and the carrier error
  int32_t power_dbm;      // the requested power with the stored gain offset of the channel
  uint64_t frame_period_ns;  // one frame and its gap; 0 for a bare carrier (the CW modes)
  uint32_t frame_limit;      // frames before the burst ends by itself; 0 without end
};

// The frames the receiver took on a channel in a span of time.
struct NwpRfReception {
  uint32_t crc_pass;
  uint32_t crc_fail;
  int32_t rssi_dbm;  // their mean signal strength
};

class NwpRfAir {
 public:
  virtual ~NwpRfAir() = default;
  // The transmitter started `transmission` now (vcore_now_ns) or stopped it.
  virtual void transmission_started(const NwpRfTransmission &transmission) = 0;
  virtual void transmission_stopped() = 0;
  // What reached the receiver tuned to `channel` in [from_ns, to_ns).
  virtual NwpRfReception frames_received(uint16_t channel, uint64_t from_ns, uint64_t to_ns) = 0;
};

// Null detaches it: transmissions go nowhere, the receiver hears nothing.
void nwp_sim_set_rf_air(NwpRfAir *air);

// The carrier's error before any correction (the crystal's): what a
// frequency offset correction of the same amount removes. 0 at reset.
void nwp_sim_set_carrier_error_hz(int64_t error_hz);

// The highest power, for SL_WIFI_TEST_MAX_POWER.
inline constexpr int32_t kNwpRfMaxPowerDbm = 20;

struct NwpSimDpdSample {
  uint16_t channel;
  uint16_t power_index;
  uint64_t at_ns;  // virtual time of the collection
};

struct NwpSimRfState {
  bool transmitting;
  sl_si91x_request_tx_test_info_t transmit;  // the running (or last) request
  uint32_t transmit_starts;
  bool receiving;
  uint16_t receive_channel;
  sl_wifi_antenna_t antenna;
  int32_t frequency_correction_khz;  // sum of the corrections since boot
  sl_si91x_evm_offset_t evm_offset;  // the last set
  uint32_t evm_offsets_set;
  sl_si91x_evm_write_t evm_stored[2];         // by target: efuse, flash
  sl_si91x_calibration_read_t calibration[2];  // by target: efuse, flash
  std::vector<NwpSimDpdSample> dpd_collected;  // since the last write of DPD data
  std::vector<NwpSimDpdSample> dpd_stored;
};

NwpSimRfState nwp_sim_rf_state();

// The centre frequency of a 2.4 GHz channel (1..14) in Hz.
int64_t nwp_rf_channel_hz(uint16_t channel);
