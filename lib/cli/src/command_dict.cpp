// The registry's dictionary (see command_dict.h).
//
// Growth keeps the iteration order a function of the names' hashes and the
// order of insertion only: when the count exceeds the limit the buckets
// double, and each entry of bucket i whose hash selects the upper half
// moves, in list order, to the head of bucket i + old count; the others
// stay in place and keep their order.
#include <string.h>

#include "command_dict.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace {

constexpr size_t kInitialBuckets = 16;

size_t limit_for(size_t bucket_count) { return bucket_count * 2 / 3; }

CliCommandDictEntry **alloc_buckets(size_t count) {
  return static_cast<CliCommandDictEntry **>(memmgr_calloc(count, sizeof(CliCommandDictEntry *)));
}

void grow(CliCommandDict *dict) {
  const size_t old_count = dict->bucket_count;
  CliCommandDictEntry **buckets = alloc_buckets(old_count * 2);
  for (size_t i = 0; i < old_count; i++) {
    CliCommandDictEntry **stay_tail = &buckets[i];
    for (CliCommandDictEntry *entry = dict->buckets[i]; entry != nullptr;) {
      CliCommandDictEntry *next = entry->next;
      if (entry->hash & old_count) {
        entry->next = buckets[i + old_count];
        buckets[i + old_count] = entry;
      } else {
        entry->next = nullptr;
        *stay_tail = entry;
        stay_tail = &entry->next;
      }
      entry = next;
    }
  }
  memmgr_free(dict->buckets);
  dict->buckets = buckets;
  dict->bucket_count = old_count * 2;
  dict->growth_limit = limit_for(dict->bucket_count);
}

}  // namespace

void cli_command_dict_init(CliCommandDict *dict) {
  dict->buckets = alloc_buckets(kInitialBuckets);
  dict->bucket_count = kInitialBuckets;
  dict->size = 0;
  dict->growth_limit = limit_for(kInitialBuckets);
}

void cli_command_dict_clear(CliCommandDict *dict) {
  for (size_t i = 0; i < dict->bucket_count; i++) {
    for (CliCommandDictEntry *entry = dict->buckets[i]; entry != nullptr;) {
      CliCommandDictEntry *next = entry->next;
      vuno_string_free(entry->name);
      if (entry->command.run_semaphore != nullptr) vuno_semaphore_free(entry->command.run_semaphore);
      memmgr_free(entry);
      entry = next;
    }
  }
  memmgr_free(dict->buckets);
  dict->buckets = nullptr;
  dict->bucket_count = 0;
  dict->size = 0;
}

CliCommandDictEntry *cli_command_dict_find(CliCommandDict *dict, const char *name, size_t length) {
  VunoString *key = vuno_string_alloc();
  for (size_t i = 0; i < length; i++) vuno_string_push_back(key, name[i]);
  const uint32_t hash = vuno_string_hash(key);
  vuno_string_free(key);
  for (CliCommandDictEntry *entry = dict->buckets[hash & (dict->bucket_count - 1)]; entry != nullptr;
       entry = entry->next) {
    if (entry->hash == hash && vuno_string_size(entry->name) == length &&
        memcmp(vuno_string_get_cstr(entry->name), name, length) == 0) {
      return entry;
    }
  }
  return nullptr;
}

void cli_command_dict_set(CliCommandDict *dict, const char *name, const CliRegistryCommand *command) {
  CliCommandDictEntry *entry = cli_command_dict_find(dict, name, strlen(name));
  if (entry != nullptr) {
    entry->command = *command;
    return;
  }
  entry = static_cast<CliCommandDictEntry *>(memmgr_malloc(sizeof(CliCommandDictEntry)));
  entry->name = vuno_string_alloc_set_str(name);
  entry->hash = vuno_string_hash(entry->name);
  entry->command = *command;
  CliCommandDictEntry **bucket = &dict->buckets[entry->hash & (dict->bucket_count - 1)];
  entry->next = *bucket;
  *bucket = entry;
  dict->size++;
  if (dict->size > dict->growth_limit) grow(dict);
}

extern "C" {

const CliCommandDictEntry *cli_command_dict_first(const CliCommandDict *dict) {
  vuno_check(dict != nullptr);
  for (size_t i = 0; i < dict->bucket_count; i++) {
    if (dict->buckets[i] != nullptr) return dict->buckets[i];
  }
  return nullptr;
}

const CliCommandDictEntry *cli_command_dict_next(const CliCommandDict *dict, const CliCommandDictEntry *entry) {
  vuno_check(dict != nullptr && entry != nullptr);
  if (entry->next != nullptr) return entry->next;
  for (size_t i = (entry->hash & (dict->bucket_count - 1)) + 1; i < dict->bucket_count; i++) {
    if (dict->buckets[i] != nullptr) return dict->buckets[i];
  }
  return nullptr;
}

const VunoString *cli_command_dict_entry_name(const CliCommandDictEntry *entry) {
  vuno_check(entry != nullptr);
  return entry->name;
}

const CliRegistryCommand *cli_command_dict_entry_command(const CliCommandDictEntry *entry) {
  vuno_check(entry != nullptr);
  return &entry->command;
}

size_t cli_command_dict_size(const CliCommandDict *dict) {
  vuno_check(dict != nullptr);
  return dict->size;
}

size_t cli_command_dict_bucket_count(const CliCommandDict *dict) {
  vuno_check(dict != nullptr);
  return dict->bucket_count;
}

size_t cli_command_dict_entry_bucket(const CliCommandDict *dict, const CliCommandDictEntry *entry) {
  vuno_check(dict != nullptr && entry != nullptr);
  return entry->hash & (dict->bucket_count - 1);
}

}  // extern "C"
