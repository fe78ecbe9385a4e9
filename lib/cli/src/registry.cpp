// Command registry (see cli/registry.h).
//
// Re-registering a name keeps the entry and overwrites its record. A run
// semaphore may still be held by a shell running the old record's copy, so
// it is never freed there: an Exclusive command keeps the semaphore it had,
// and one that is no longer Exclusive retires it to a list freed with the
// registry.
#include <string.h>

#include "cli/registry.h"
#include "command_dict.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"
#include "vuno/status.h"

namespace {

struct RetiredSemaphore {
  RetiredSemaphore *next;
  VunoSemaphore *semaphore;
};

}  // namespace

struct CliRegistry {
  CliCommandDict commands;
  VunoMutex *mutex;  // recursive
  RetiredSemaphore *retired;
};

extern "C" {

CliRegistry *cli_registry_alloc(void) {
  CliRegistry *registry = static_cast<CliRegistry *>(memmgr_malloc(sizeof(CliRegistry)));
  cli_command_dict_init(&registry->commands);
  registry->mutex = vuno_mutex_alloc(VunoMutexTypeRecursive);
  return registry;
}

void cli_registry_free(CliRegistry *registry) {
  vuno_check(registry != nullptr);
  vuno_check(vuno_mutex_acquire(registry->mutex, VunoWaitForever) == VunoStatusOk);
  vuno_check(vuno_mutex_release(registry->mutex) == VunoStatusOk);
  vuno_mutex_free(registry->mutex);
  cli_command_dict_clear(&registry->commands);
  for (RetiredSemaphore *retired = registry->retired; retired != nullptr;) {
    RetiredSemaphore *next = retired->next;
    vuno_semaphore_free(retired->semaphore);
    memmgr_free(retired);
    retired = next;
  }
  memmgr_free(registry);
}

void cli_registry_add_command_ex(CliRegistry *registry, const char *name, CliCommandFlag flags,
                                 CliCommandExecuteCallback callback, void *context, size_t stack_size) {
  vuno_check(registry != nullptr);
  vuno_check(name != nullptr);
  vuno_check(callback != nullptr);
  vuno_check((flags & (CliCommandFlagUseShellThread | CliCommandFlagDontAttachStdio)) !=
             (CliCommandFlagUseShellThread | CliCommandFlagDontAttachStdio));
  vuno_check(strchr(name, ' ') == nullptr);

  CliRegistryCommand command = {context, callback, flags, stack_size, nullptr};
  cli_registry_lock(registry);
  CliCommandDictEntry *present = cli_command_dict_find(&registry->commands, name, strlen(name));
  VunoSemaphore *old = present != nullptr ? present->command.run_semaphore : nullptr;
  if (flags & CliCommandFlagExclusive) {
    command.run_semaphore = old != nullptr ? old : vuno_semaphore_alloc(1, 1);
  } else if (old != nullptr) {
    RetiredSemaphore *retired = static_cast<RetiredSemaphore *>(memmgr_malloc(sizeof(RetiredSemaphore)));
    retired->semaphore = old;
    retired->next = registry->retired;
    registry->retired = retired;
  }
  cli_command_dict_set(&registry->commands, name, &command);
  cli_registry_unlock(registry);
}

void cli_registry_add_command(CliRegistry *registry, const char *name, CliCommandFlag flags,
                              CliCommandExecuteCallback callback, void *context) {
  cli_registry_add_command_ex(registry, name, flags, callback, context, CLI_REGISTRY_DEFAULT_STACK_SIZE);
}

bool cli_registry_get_command(CliRegistry *registry, const VunoString *name, CliRegistryCommand *out) {
  vuno_assert(registry != nullptr);
  vuno_check(name != nullptr && out != nullptr);
  cli_registry_lock(registry);
  const CliCommandDictEntry *entry =
      cli_command_dict_find(&registry->commands, vuno_string_get_cstr(name), vuno_string_size(name));
  if (entry != nullptr) *out = entry->command;
  cli_registry_unlock(registry);
  return entry != nullptr;
}

void cli_registry_lock(CliRegistry *registry) {
  vuno_check(registry != nullptr);
  vuno_check(vuno_mutex_acquire(registry->mutex, VunoWaitForever) == VunoStatusOk);
}

void cli_registry_unlock(CliRegistry *registry) {
  vuno_check(registry != nullptr);
  vuno_check(vuno_mutex_release(registry->mutex) == VunoStatusOk);
}

CliCommandDict *cli_registry_get_commands(CliRegistry *registry) {
  vuno_check(registry != nullptr);
  return &registry->commands;
}

}  // extern "C"
