// The radio's test and calibration calls: transmit tests, receive
// statistics, the antenna, and the calibration values the network processor
// keeps (gain offsets, crystal tuning, frequency offset, EVM offsets, DPD).
//
// None of these calls may be made from an interrupt: each is a command to
// the network processor and waits for its answer. While the network
// processor is off every call answers SL_STATUS_NOT_INITIALIZED.
#pragma once

#include <stdint.h>

#include "sl_status.h"
#include "sl_wifi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// --- Transmit test ------------------------------------------------------------

// mode
#define SL_WIFI_TEST_BURST_MODE 0
#define SL_WIFI_TEST_CONTINUOUS_MODE 1
#define SL_WIFI_TEST_CONTINUOUS_WAVE_MODE 2
#define SL_WIFI_TEST_CONTINUOUS_WAVE_MODE_2_LOW 3   // a carrier off the channel's centre, below
#define SL_WIFI_TEST_CONTINUOUS_WAVE_MODE_2_HIGH 4  // and above

// power: the transmitter's highest power.
#define SL_WIFI_TEST_MAX_POWER 127

// A transmit test: what the radio sends until it is stopped.
typedef struct {
  uint8_t enable;
  uint16_t power;    // dBm, or SL_WIFI_TEST_MAX_POWER
  uint16_t rate;     // the radio's rate code (139: 6 Mbit/s)
  uint16_t length;   // bytes per frame
  uint16_t mode;     // SL_WIFI_TEST_*_MODE
  uint16_t channel;  // 1..14
  uint16_t rate_flags;
  uint16_t channel_bw;
  uint16_t aggr_enable;
  uint16_t reserved;
  uint16_t no_of_pkts;  // burst: frames to send, 0 without end
  uint32_t delay;       // burst: microseconds between frames
  // 802.11ax frames (all 0: none).
  uint8_t enable_11ax;
  uint8_t coding_type;
  uint8_t nominal_pe;
  uint8_t ul_dl;
  uint8_t he_ppdu_type;
  uint8_t beam_change;
  uint8_t bw;
  uint8_t stbc;
  uint8_t tx_bf;
  uint8_t gi_ltf;
  uint8_t dcm;
  uint8_t nsts_mu;
  uint8_t ppdu_type;
} sl_si91x_request_tx_test_info_t;
typedef sl_si91x_request_tx_test_info_t sl_wifi_request_tx_test_info_t;

// Starts a transmit test. SL_STATUS_OK once the radio sends;
// SL_STATUS_INVALID_STATE while one runs; SL_STATUS_INVALID_PARAMETER for a
// channel outside 1..14, an unknown rate code or mode, a length outside
// 24..1500, or a power outside 2..18 other than SL_WIFI_TEST_MAX_POWER;
// SL_STATUS_NULL_POINTER without a request. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_transmit_test_start(const sl_si91x_request_tx_test_info_t *info);

// Stops the transmit test. SL_STATUS_OK, or SL_STATUS_INVALID_STATE when
// none runs. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_transmit_test_stop(void);

// --- Antenna --------------------------------------------------------------------

typedef enum {
  SL_WIFI_ANTENNA_1 = 0,
  SL_WIFI_ANTENNA_2 = 1,
  SL_WIFI_ANTENNA_EXTERNAL = 3,
  SL_WIFI_ANTENNA_INTERNAL = 4,
} sl_wifi_antenna_t;

// Selects the antenna of a client interface. SL_STATUS_INVALID_PARAMETER
// for another value. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_set_antenna(sl_wifi_interface_t interface, sl_wifi_antenna_t antenna);

// --- Receive statistics ---------------------------------------------------------

typedef struct {
  uint16_t channel;
  uint8_t band;       // 0: automatic
  uint8_t bandwidth;  // 0: automatic
} sl_wifi_channel_t;

// A report of the statistics group; data: sl_wifi_async_stats_response_t.
#define SL_WIFI_STATS_ASYNC_EVENT ((sl_wifi_event_t)((2u << 16) | SL_WIFI_STATS_RESPONSE_EVENTS))

// One report: the frames the receiver took on the channel since the last
// report, with a good and with a failed check, and their mean signal
// strength as a magnitude in dB.
typedef struct {
  uint16_t crc_pass;
  uint16_t crc_fail;
  uint16_t cal_rssi;
} sl_wifi_async_stats_response_t;

// Starts receive statistics on `channel`: SL_STATUS_IN_PROGRESS, then one
// SL_WIFI_STATS_ASYNC_EVENT to the statistics group's callback per report
// interval (one second) until stopped. SL_STATUS_INVALID_STATE while a
// report runs or a transmit test runs; SL_STATUS_INVALID_PARAMETER for a
// channel outside 1..14. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_start_statistic_report(sl_wifi_interface_t interface, sl_wifi_channel_t channel);

// Stops the receive statistics (no report follows). SL_STATUS_OK, or
// SL_STATUS_INVALID_STATE when none runs. Thread-safe; not interrupt-safe.
sl_status_t sl_wifi_stop_statistic_report(sl_wifi_interface_t interface);

// --- Calibration ----------------------------------------------------------------

// target
#define SL_SI91X_BURN_INTO_EFUSE 0
#define SL_SI91X_BURN_INTO_FLASH 1

// flags of sl_si91x_calibration_write: which values the write stores.
#define SL_SI91X_BURN_GAIN_OFFSET (1u << 1)       // gain_offset, all three
#define SL_SI91X_BURN_FREQ_OFFSET (1u << 2)       // xo_ctune
#define SL_SI91X_BURN_GAIN_OFFSET_CH14 (1u << 3)  // gain_offset_ch14
#define SL_SI91X_BURN_DPD_DATA (1u << 8)          // the DPD values collected since the last such write

typedef struct {
  uint8_t target;
  uint32_t flags;
  int8_t gain_offset[3];  // dB: channels 1-4, 5-9, 10-13
  int8_t xo_ctune;        // crystal tuning step
  int8_t gain_offset_ch14;
} sl_si91x_calibration_write_t;

typedef struct {
  uint8_t target;
  int8_t gain_offset[3];
  int8_t xo_ctune;
  int8_t gain_offset_ch14;
} sl_si91x_calibration_read_t;

// Stores the values that `data.flags` names in `data.target` (flash or
// efuse); they apply to every transmission from then on.
// SL_STATUS_INVALID_PARAMETER for another target or no known flag.
// Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_calibration_write(sl_si91x_calibration_write_t data);

// Reads the values stored in `target.target` into `calibration_data`.
// SL_STATUS_INVALID_PARAMETER for another target; SL_STATUS_NULL_POINTER.
// Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_calibration_read(sl_si91x_calibration_read_t target,
                                      sl_si91x_calibration_read_t *calibration_data);

typedef struct {
  int32_t frequency_offset_in_khz;  // the carrier's measured error
} sl_si91x_freq_offset_t;

// Corrects the carrier of the running transmit test by the measured error
// (the correction lasts until the network processor restarts).
// SL_STATUS_INVALID_STATE when no transmit test runs; SL_STATUS_NULL_POINTER.
// Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_frequency_offset(const sl_si91x_freq_offset_t *frequency_calibration);

typedef struct {
  int8_t evm_offset_val;
  uint8_t evm_index;  // 0..4: the rate group (as the fields of sl_si91x_evm_write_t)
} sl_si91x_evm_offset_t;

// Sets one EVM offset for the transmissions that follow. Not while a
// transmit test runs (SL_STATUS_INVALID_STATE); SL_STATUS_INVALID_PARAMETER
// for an index above 4. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_evm_offset(const sl_si91x_evm_offset_t *evm_offset);

// flags of sl_si91x_evm_write
#define SL_SI91X_EVM_OFFSET_CUST_0 (1u << 1)  // the five offsets

typedef struct {
  uint8_t target;
  uint32_t flags;
  uint8_t evm_offset_11B;
  uint8_t evm_offset_11G_36M_54M_11N_MCS3_MCS7;
  uint8_t evm_offset_11G_6M_24M_11N_MCS0_MCS2;
  uint8_t evm_offset_11N_MCS0;
  uint8_t evm_offset_11N_MCS7;
} sl_si91x_evm_write_t;

// Stores the five EVM offsets in `evm_write->target`.
// SL_STATUS_INVALID_PARAMETER for another target or no known flag;
// SL_STATUS_NULL_POINTER. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_evm_write(const sl_si91x_evm_write_t *evm_write);

typedef struct {
  uint16_t dpd_power_index;
} sl_si91x_get_dpd_calib_data_t;

// Collects the DPD values of the channel the last transmit test used; the
// transmitter must have run on it since the last collection and must be
// stopped now (SL_STATUS_INVALID_STATE otherwise). A calibration write with
// SL_SI91X_BURN_DPD_DATA stores what was collected. SL_STATUS_NULL_POINTER.
// Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_dpd_calibration(const sl_si91x_get_dpd_calib_data_t *dpd_calib_data);

#ifdef __cplusplus
}
#endif
