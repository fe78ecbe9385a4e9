// The BLE radio test commands. Each starts the network processor (or takes
// the one the services run), opens a nested shell with the prompt
// "ble_per" and its sub-commands, and reports its start-up steps as
// notifications of that shell. "exit" ends any test and stops the
// processor when the tool started it; a processor the services run is left
// running with its local name given back.
//
// "ble_per_test": packet-error-rate transmit and receive runs (channel,
// PHY, payload, transmit mode, hopping, power), with statistics every
// 500 ms. "ble_test": the direct test mode's transmitter and receiver
// tests, the receiver's packet count at the end.
#pragma once

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table rows' callbacks: each runs until its nested shell
// ends. On the command's own thread with the pipe as stdio. NOT
// interrupt-safe.
void ble_per_test_command(PipeSide *pipe, VunoString *args, void *context);
void ble_test_command(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
