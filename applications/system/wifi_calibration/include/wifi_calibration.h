// "wifi_calibration": a factory tool for the radio's calibration. It starts
// the network processor in its transmit-test mode (or takes the one that
// runs), keeps a test transmission going, and opens a nested shell with
// the prompt "wifi_calibration" whose nine commands change the
// transmission and write calibration values into the processor. "exit" or
// Ctrl+D ends it; the processor is stopped again only when the tool itself
// started it.
#pragma once

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table row's callback: runs until the nested shell ends. On
// the command's own thread with the pipe as stdio. NOT interrupt-safe.
void wifi_calibration_command(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
