// The shell's record and the contract between the shell and its two key
// components (completions first, then the line editor). Shell thread only,
// unless a field says otherwise.
#pragma once

#include <stddef.h>

#include "cli/ansi.h"
#include "cli/shell.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/thread.h"

typedef enum {
  CliShellRegistryIdGlobal = 0,
  CliShellRegistryIdBuiltinCommands = 1,
  CliShellRegistryIdCount = 2,
} CliShellRegistryId;

typedef enum {
  CliShellComponentCompletions = 0,
  CliShellComponentLine = 1,
  CliShellComponentCount = 2,
} CliShellComponent;

// A component's reaction to a key: true when it handled it.
typedef bool (*CliShellKeyComboAction)(CliKeyCombo combo, void *component);

typedef struct {
  CliKeyCombo combo;
  CliShellKeyComboAction action;
} CliShellKeyComboRecord;

// One per component: its records are tried in order, then the fallback.
typedef struct {
  CliShellKeyComboAction fallback;
  size_t count;
  const CliShellKeyComboRecord *records;
} CliShellKeyComboSet;

struct CliShellNotification;

struct CliShell {
  CliShellMotd motd;
  void *callback_context;
  bool free_pipe_on_exit;
  CliRegistry *registries[CliShellRegistryIdCount];
  const CliCommandExternalConfig *ext_config;
  VunoThread *thread;
  const char *prompt;
  VunoMessageQueue *api_queue;  // CliShellNotification pointers
  VunoEventLoop *event_loop;
  CliAnsiParser *ansi_parser;
  VunoEventLoopTimer *ansi_parsing_timer;
  void *components[CliShellComponentCount];
  PipeSide *pipe;
  // Guards `accepting` and the puts into api_queue against the drain at
  // the end of the loop. Any thread.
  VunoMutex *api_mutex;
  bool accepting;
  // The thread of the command the shell is waiting for, or null. Read by
  // any thread (a plain word).
  VunoThread *volatile command_thread;
};

// The line editor (shell_line.cpp).
typedef struct CliShellLine CliShellLine;
CliShellLine *cli_shell_line_alloc(CliShell *shell);
void cli_shell_line_free(CliShellLine *line);
VunoString *cli_shell_line_get_editing(CliShellLine *line);
VunoString *cli_shell_line_get_selected(CliShellLine *line);
size_t cli_shell_line_get_line_position(CliShellLine *line);
void cli_shell_line_set_line_position(CliShellLine *line, size_t position);
void cli_shell_line_set_about_to_exit(CliShellLine *line);
// Makes the editing line the shown one (copying a recalled history line
// into it) before the text changes; returns it.
VunoString *cli_shell_line_edit(CliShellLine *line);
// "\r\n" and the prompt text.
void cli_shell_line_prompt(CliShellLine *line);
// Prompt, shown line and cursor, redrawn in place.
void cli_shell_line_full_rerender(CliShellLine *line);
// The prompt text ("<word>>: ", at most 30 characters) and its length.
const char *cli_shell_line_prompt_text(CliShellLine *line);
size_t cli_shell_line_prompt_length(CliShellLine *line);
// Terminal column (from 1) of the cursor at `index` of the shown line.
size_t cli_shell_line_column(CliShellLine *line, size_t index);
// Longest line the editor keeps; past it the bell rings and the key is
// dropped (a paste without a line end must not exhaust the heap).
#define CLI_SHELL_LINE_MAX_LENGTH 2304u
// Number of history slots (slot 0 is the line being edited).
#define CLI_SHELL_LINE_HISTORY_SLOTS 10u
// Slot `index` of the history (0 .. entries - 1), for tests and tools.
size_t cli_shell_line_history_entries(CliShellLine *line);
const VunoString *cli_shell_line_history_at(CliShellLine *line, size_t index);
extern const CliShellKeyComboSet cli_shell_line_key_combo_set;

// The completions (shell_completions.cpp).
typedef struct CliShellCompletions CliShellCompletions;
CliShellCompletions *cli_shell_completions_alloc(CliRegistry *const registries[CliShellRegistryIdCount],
                                                 CliShell *shell, CliShellLine *line);
void cli_shell_completions_free(CliShellCompletions *completions);
void cli_shell_completions_full_rerender(CliShellCompletions *completions);
extern const CliShellKeyComboSet cli_shell_completions_key_combo_set;

// The built-in commands (shell_builtins.cpp): "help", "?" and "exit".
CliRegistry *cli_shell_builtins_alloc(CliShell *shell);

// Stops the shell's loop after the current callback (the "exit" command).
void cli_shell_exit(CliShell *shell);
