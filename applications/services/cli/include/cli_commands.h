// The global command line's own commands, its start hook and the banner
// of the shell over the host link.
//
// Every command runs in a thread of its own with the shell's pipe as its
// stdin and stdout (rows of the command table, TAVORIN_CLI_COMMANDS). NOT
// interrupt-safe.
#pragma once

#include "cli/registry.h"
#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// Start hook: creates the global registry, fills it (cli_commands_init)
// and publishes it as the record "cli". Once.
void cli_on_system_start(void);
// "device_info", then every row of the command table in order.
// Thread-safe (the registry's lock).
void cli_commands_init(CliRegistry *registry);
// The banner of the shell over the host link. Shell thread.
void cli_main_motd(void *context);

// "top [interval ms]": threads, CPU load, stack and heap, redrawn in place
// every interval (default 1000) until Ctrl+C; 0 prints one snapshot.
void cli_command_top(PipeSide *pipe, VunoString *args, void *context);
// "uptime": days, hours, minutes and seconds since start.
void cli_command_uptime(PipeSide *pipe, VunoString *args, void *context);
// "free": the heap's and the pool's figures.
void cli_command_free(PipeSide *pipe, VunoString *args, void *context);
// "free_blocks": the heap's free blocks, one line each.
void cli_command_free_blocks(PipeSide *pipe, VunoString *args, void *context);
// "echo <text>": the text and a line end.
void cli_command_echo(PipeSide *pipe, VunoString *args, void *context);
// "crash": stops the system through the crash report.
void cli_command_crash(PipeSide *pipe, VunoString *args, void *context);
// "log [level]": streams the log to the terminal until Ctrl+C, at the
// given level (restored afterwards) or the current one.
void cli_command_log(PipeSide *pipe, VunoString *args, void *context);
// "device_info": the device's properties, one "key: value" line each.
void cli_command_device_info(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
