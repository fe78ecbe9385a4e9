// "ble_ibeacon": turns the device into a connectable iBeacon for radio
// tests. It starts the network processor (or takes the one the services
// run), advertises the beacon, and opens a nested shell with the prompt
// "ibeacon" and only the shell's own commands; every step is reported as a
// notification of that shell. "exit" or Ctrl+D ends it; the processor is
// stopped again only when the tool itself started it, and the GAP events
// go back to whoever had them before.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table row's callback: runs until the nested shell ends. On
// the command's own thread with the pipe as stdio. NOT interrupt-safe.
void ble_ibeacon_command(PipeSide *pipe, VunoString *args, void *context);

// The advertising data (30 bytes) and the scan response (31 bytes) the
// beacon sends. Constant; thread-safe and interrupt-safe to read.
extern const uint8_t ble_ibeacon_advertise_data[30];
extern const uint8_t ble_ibeacon_scan_response_data[31];

#ifdef __cplusplus
}
#endif
