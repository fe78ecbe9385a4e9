// The radio's test and calibration calls: argument checks, then one command
// to the network processor each.
#include "nwp_link.h"
#include "sl_wifi_rf_test.h"

namespace {

// True when the client bit is set, whatever other bits `interface` carries.
bool client_interface(sl_wifi_interface_t interface) { return (interface & SL_WIFI_CLIENT_INTERFACE) != 0; }

}  // namespace

extern "C" {

// `info` is checked for null only; its contents go to the network processor as they are. As in the
// calls below, an admission error is returned at once and the command does not run.
sl_status_t sl_si91x_transmit_test_start(const sl_si91x_request_tx_test_info_t *info) {
  if (info == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::RfTransmitStart);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_transmit_start(*info);
}

sl_status_t sl_si91x_transmit_test_stop(void) {
  const sl_status_t admitted = nwp_admit(NwpCommand::RfTransmitStop);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_transmit_stop();
}

// The interface only decides whether the call is allowed; nwp_rf_set_antenna receives the antenna
// alone.
sl_status_t sl_wifi_set_antenna(sl_wifi_interface_t interface, sl_wifi_antenna_t antenna) {
  if (!client_interface(interface)) return SL_STATUS_NOT_SUPPORTED;
  const sl_status_t admitted = nwp_admit(NwpCommand::RfAntenna);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_set_antenna(antenna);
}

// A successful start answers SL_STATUS_IN_PROGRESS, not SL_STATUS_OK, so callers must not treat
// every other status as failure. The reports arrive later as WifiStatsReport events. Of `channel`,
// only the channel number is used.
sl_status_t sl_wifi_start_statistic_report(sl_wifi_interface_t interface, sl_wifi_channel_t channel) {
  if (!client_interface(interface)) return SL_STATUS_NOT_SUPPORTED;
  const sl_status_t admitted = nwp_admit(NwpCommand::RfStatsStart);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_stats_start(channel.channel);
}

sl_status_t sl_wifi_stop_statistic_report(sl_wifi_interface_t interface) {
  if (!client_interface(interface)) return SL_STATUS_NOT_SUPPORTED;
  const sl_status_t admitted = nwp_admit(NwpCommand::RfStatsStop);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_stats_stop();
}

// The data comes by value, so there is no pointer to check, and the caller's copy can change
// freely after the call.
sl_status_t sl_si91x_calibration_write(sl_si91x_calibration_write_t data) {
  const sl_status_t admitted = nwp_admit(NwpCommand::CalibrationWrite);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_calibration_write(data);
}

// One type serves two roles: `target`, passed by value, selects what to read through its `target`
// field, and the result goes to `calibration_data`. Its other fields are ignored as input.
sl_status_t sl_si91x_calibration_read(sl_si91x_calibration_read_t target,
                                      sl_si91x_calibration_read_t *calibration_data) {
  if (calibration_data == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::CalibrationRead);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_calibration_read(target.target, calibration_data);
}

// Unwraps the structure: the link takes the bare offset in kHz, with no range check here.
sl_status_t sl_si91x_frequency_offset(const sl_si91x_freq_offset_t *frequency_calibration) {
  if (frequency_calibration == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::FrequencyOffset);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_frequency_offset(frequency_calibration->frequency_offset_in_khz);
}

sl_status_t sl_si91x_evm_offset(const sl_si91x_evm_offset_t *evm_offset) {
  if (evm_offset == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::EvmOffset);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_evm_offset(*evm_offset);
}

// Separate from sl_si91x_evm_offset: it has its own command and structure, so a fault injected
// into one leaves the other alone.
sl_status_t sl_si91x_evm_write(const sl_si91x_evm_write_t *evm_write) {
  if (evm_write == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::EvmWrite);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_evm_write(*evm_write);
}

// Only `dpd_power_index` is forwarded, and its range is not checked on this side.
sl_status_t sl_si91x_dpd_calibration(const sl_si91x_get_dpd_calib_data_t *dpd_calib_data) {
  if (dpd_calib_data == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::DpdCalibration);
  return admitted != SL_STATUS_OK ? admitted : nwp_rf_dpd_calibration(dpd_calib_data->dpd_power_index);
}

}  // extern "C"
