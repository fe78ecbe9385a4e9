// The calibration tool's state, shared by its start and stop, its
// transmit flows and its nested shell's commands.
#pragma once

#include <stdint.h>

#include "cli/shell.h"
#include "sl_wifi_rf_test.h"
#include "vuno/string.h"

#define CALIBRATION_TAG "Calibration"

typedef struct {
  VunoString *msg;  // text of the next notification
  CliShell *shell;
  sl_si91x_calibration_read_t target;          // the target to read back
  sl_si91x_calibration_read_t calib_read_pkt;  // what was read back
  sl_si91x_calibration_write_t calib_pkt;
  sl_si91x_freq_offset_t freq_calib_pkt;
  sl_si91x_evm_offset_t evm_offset_pkt;
  sl_si91x_evm_write_t evm_write_pkt;
  sl_si91x_get_dpd_calib_data_t dpd_calib_pkt;
  uint8_t state;  // 1 while a transmit test runs
  // Whether this tool started the network processor (and so stops it);
  // false when it found it running under the services.
  bool started_nwp;
} CalibApp;

// The transmission of every transmit-test start; it keeps its changes for
// the tool's next run.
extern sl_wifi_request_tx_test_info_t tx_test_info;

// Starts the processor and the first transmission, notifying each step on
// `shell`; none on failure (the processor is then as the tool found it).
CalibApp *calibration_app_start(CliShell *shell);
// Stops a running transmission, frees the app and stops the processor when
// the tool started it. `app` may be null.
void calibration_app_stop(CalibApp *app);
// The restart of the transmission after a change of tx_test_info.
void calibration_app_flow_transmit_tx(CalibApp *app);
// The DPD sequence over the six channels; its last call's status.
sl_status_t calibration_app_process_dpd(CalibApp *app);

// The nine commands of the nested shell, in their registration order.
void calibration_command_freq_offset(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_calib_write(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_evm_offset(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_evm_write(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_dpd(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_set_mode(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_set_channel(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_set_power(PipeSide *pipe, VunoString *args, void *context);
void calibration_command_set_rate(PipeSide *pipe, VunoString *args, void *context);
