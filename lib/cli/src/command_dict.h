// The registry's dictionary: separate chaining in a power-of-two array of
// buckets, each a singly linked list of {name, record}. The registry's
// mutex serialises every call; the dictionary itself locks nothing.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "cli/registry.h"

struct CliCommandDictEntry {
  CliCommandDictEntry *next;
  VunoString *name;  // owned
  uint32_t hash;     // vuno_string_hash of the name
  CliRegistryCommand command;
};

struct CliCommandDict {
  CliCommandDictEntry **buckets;
  size_t bucket_count;  // a power of two
  size_t size;
  size_t growth_limit;  // the size past which the buckets double
};

// 16 empty buckets, a growth limit of 10.
void cli_command_dict_init(CliCommandDict *dict);
// Frees every entry's name and run semaphore, the entries and the buckets.
void cli_command_dict_clear(CliCommandDict *dict);
// The entry of `name`, or null.
CliCommandDictEntry *cli_command_dict_find(CliCommandDict *dict, const char *name, size_t length);
// Inserts `name` (copied) at the head of its bucket, or overwrites the
// record of a present name in place (its old run semaphore is the
// caller's business).
void cli_command_dict_set(CliCommandDict *dict, const char *name, const CliRegistryCommand *command);
