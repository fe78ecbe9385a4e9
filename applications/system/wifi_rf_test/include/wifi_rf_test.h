// "wifi_rf_test": a radio test bench for the Wi-Fi transmitter and
// receiver. It starts the network processor in transmit-test mode (or takes
// the one the services run), opens a nested shell with the prompt
// "wifi_rf_test" and seven sub-commands (rx, tx_start, tx_stop, set_power,
// set_channel, set_mode, set_rate), and reports receive statistics as
// notifications. "exit" stops any test, gives the statistics callback back
// and stops the processor when the tool started it.
#pragma once

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table row's callback: runs until the nested shell ends. On
// the command's own thread with the pipe as stdio. NOT interrupt-safe.
void wifi_rf_test_command(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
