// CliShell: one interactive terminal bound to one pipe side.
//
// A thread of its own ("CliShell", 4096 bytes) runs an event loop that
// reads key presses from the pipe, drives the completions and then the
// line editor, and runs the commands it finds in its registries: the
// caller's (searched first) and its own built-in "help", "?" and "exit".
// A command runs in a thread named after it, with its registered stack and
// the pipe as stdin and stdout, while the shell waits for it; commands
// flagged UseShellThread run inside the shell's thread, and Exclusive ones
// at most once at a time across all shells. Tools open nested shells on
// their own registries inside a running command (on the same pipe side).
//
// Life: alloc (thread stopped: prompt and pipe ownership may be set) ->
// start -> running (banner, prompt, loop) -> ended by "exit", Ctrl+D or a
// broken pipe -> join -> free. A shell is started once.
//
// Unless a call says otherwise: for the shell's owner (the thread that
// allocates, starts, joins and frees it); NOT interrupt-safe. Null
// arguments and setters after start are fatal.
#pragma once

#include <stdbool.h>

#include "cli/registry.h"
#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CliShell CliShell;

// Printed once when the shell starts, on the shell's thread.
typedef void (*CliShellMotd)(void *context);

// Where external commands would come from; always null in this system.
typedef struct {
  const char *search_directory;
  const char *fal_prefix;
  const char *appid;
} CliCommandExternalConfig;

// A shell on `pipe` with `registry` (neither owned); its thread is made
// but not started.
CliShell *cli_shell_alloc(CliShellMotd motd, void *context, PipeSide *pipe, CliRegistry *registry,
                          const CliCommandExternalConfig *ext_config);
// Frees the shell after its join (it neither stops nor joins).
void cli_shell_free(CliShell *shell);

// Only before start. The prompt word is not copied.
void cli_shell_set_prompt(CliShell *shell, const char *prompt);
// Only before start: the shell frees its pipe side when it ends.
void cli_shell_free_pipe_on_exit(CliShell *shell);

void cli_shell_start(CliShell *shell);
// Waits until the shell's thread has ended.
void cli_shell_join(CliShell *shell);

// The prompt word (null when unset). Thread-safe.
const char *cli_shell_get_prompt(CliShell *shell);

// Prints `text` above the line being edited, each "\r\n"-separated piece
// led by the prompt word in cyan, and redraws the line. Returns true once
// the shell has printed it (one sent between the start and the loop's
// first turn is printed after the banner and the prompt); false at once
// when the shell has not been started or its loop has ended, when the caller is the shell's own thread or the command thread
// the shell is waiting for (the shell could never print it), or when the
// request queue is full; false after CLI_SHELL_NOTIFICATION_TIMEOUT_MS
// when the shell stays busy (a long command). Thread-safe for any thread;
// NOT interrupt-safe.
bool cli_shell_notification_print(CliShell *shell, const char *text);
#define CLI_SHELL_NOTIFICATION_TIMEOUT_MS 2000u

// Runs a trimmed command line: on the shell's thread only (the line
// editor calls it on Enter and Ctrl+D; tools may call it from a command
// that runs in the shell's thread).
void cli_shell_execute_command(CliShell *shell, const VunoString *command_line);

#ifdef __cplusplus
}
#endif
