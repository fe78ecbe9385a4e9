// "wifi_cli_test <cmd> <args>": one sub-command per call, on the network
// processor directly: "wifi_init [mode]" starts it in one of five operating
// modes, "wifi_deinit" stops it again (only when this tool started it),
// "wifi_scan" scans and prints up to 16 networks.
#pragma once

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table row's callback. On the command's own thread with the
// pipe as stdio. NOT interrupt-safe.
void wifi_cli_test_command(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
