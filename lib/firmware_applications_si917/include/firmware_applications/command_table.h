// The command table of the global command line: one row per command that
// the command line's start hook registers, in registration order
// (cli_commands.cpp). Constant data: thread-safe and interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cli/registry.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  CliCommandExecuteCallback callback;
  const char *name;     // the command word
  uint32_t stack_size;  // bytes of the thread that runs it
  CliCommandFlag flags;
} TavorinInternalCommandApplication;

extern const TavorinInternalCommandApplication *const TAVORIN_CLI_COMMANDS;
extern const size_t TAVORIN_CLI_COMMANDS_COUNT;

#ifdef __cplusplus
}
#endif
