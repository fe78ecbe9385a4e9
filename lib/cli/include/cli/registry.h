// CliRegistry: a named set of shell commands.
//
// The system holds one global registry (published as the record "cli" by
// the command line's start hook); every shell owns a small registry of its
// built-in commands, and each tool that opens a nested shell builds one of
// its own sub-commands. A registry only stores commands and hands out
// copies of them; how a command runs is decided by the shell from its
// flags.
//
// Commands live in a chained hash dictionary keyed by the name's
// vuno_string_hash. It starts with 16 buckets and doubles once it holds
// more than two thirds of its buckets (16 hold 10 names, 32 hold 21, 64
// hold 42). Iteration runs through the buckets in ascending order and each
// bucket from its most recent name, so the order depends only on the hash,
// the bucket count and the order of insertion: it is neither alphabetical
// nor the order of registration. There is no removal of single commands.
//
// Every call: thread-safe (a recursive mutex guards the dictionary; a
// thread that holds the lock may look up again); NOT interrupt-safe.
// Misuse (null arguments, a name with a space, UseShellThread together
// with DontAttachStdio) stops the system.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno/pipe.h"
#include "vuno/semaphore.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// Bit values; a command may combine them.
typedef enum {
  CliCommandFlagDefault = 0,          // a thread of its own with the pipe as stdin and stdout
  CliCommandFlagParallelSafe = 1,     // stored only
  CliCommandFlagInsomniaSafe = 2,     // stored only
  CliCommandFlagDontAttachStdio = 4,  // its thread does not get the pipe as stdin/stdout
  CliCommandFlagUseShellThread = 8,   // runs inside the shell's own thread
  CliCommandFlagExternal = 16,        // stored only
  CliCommandFlagExclusive = 32,       // at most one run at a time across all shells
} CliCommandFlagValue;
typedef uint8_t CliCommandFlag;

// A command: `pipe` is the shell's pipe side, `args` the text after the
// first space of the command line (empty when there is none), `context`
// the registered context.
typedef void (*CliCommandExecuteCallback)(PipeSide *pipe, VunoString *args, void *context);

// One entry, copied out by value on lookup.
typedef struct {
  void *context;
  CliCommandExecuteCallback execute_callback;
  CliCommandFlag flags;
  size_t stack_depth;            // bytes of the thread that runs the command
  VunoSemaphore *run_semaphore;  // binary, for Exclusive commands only; else null
} CliRegistryCommand;

typedef struct CliRegistry CliRegistry;
typedef struct CliCommandDict CliCommandDict;
typedef struct CliCommandDictEntry CliCommandDictEntry;

#define CLI_REGISTRY_DEFAULT_STACK_SIZE 4096u

// A new, empty registry (16 buckets).
CliRegistry *cli_registry_alloc(void);
// Frees every entry (its name and run semaphore) and the registry. No
// thread may use the registry any more; the caller guarantees it.
void cli_registry_free(CliRegistry *registry);

// Adds `name` (copied; the empty name is accepted, a space is fatal) or,
// when it is present already, overwrites its record in place (the entry
// keeps its place in the iteration order). A run semaphore is created for
// Exclusive commands. `stack_size` is in bytes.
void cli_registry_add_command_ex(CliRegistry *registry, const char *name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void *context, size_t stack_size);
// The same with a stack of CLI_REGISTRY_DEFAULT_STACK_SIZE bytes.
void cli_registry_add_command(CliRegistry *registry, const char *name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void *context);

// Copies the record of `name` into `*out` and returns true; false (and
// `*out` untouched) when the name is unknown.
bool cli_registry_get_command(CliRegistry *registry, const VunoString *name, CliRegistryCommand *out);

// Take and release the registry's lock around a walk of its dictionary.
void cli_registry_lock(CliRegistry *registry);
void cli_registry_unlock(CliRegistry *registry);
// The dictionary, for iteration between lock and unlock only.
CliCommandDict *cli_registry_get_commands(CliRegistry *registry);

// Iteration over a dictionary, in its order (see above):
//   for (const CliCommandDictEntry *e = cli_command_dict_first(d); e; e = cli_command_dict_next(d, e))
// Only under the registry's lock.
const CliCommandDictEntry *cli_command_dict_first(const CliCommandDict *dict);
const CliCommandDictEntry *cli_command_dict_next(const CliCommandDict *dict, const CliCommandDictEntry *entry);
const VunoString *cli_command_dict_entry_name(const CliCommandDictEntry *entry);
const CliRegistryCommand *cli_command_dict_entry_command(const CliCommandDictEntry *entry);
// Names held, buckets in use, and the bucket an entry sits in.
size_t cli_command_dict_size(const CliCommandDict *dict);
size_t cli_command_dict_bucket_count(const CliCommandDict *dict);
size_t cli_command_dict_entry_bucket(const CliCommandDict *dict, const CliCommandDictEntry *entry);

#ifdef __cplusplus
}
#endif
