// The shell's own commands: "help" (also "?") and "exit". They run in the
// shell's thread (UseShellThread) with the shell as their context.
#include <stdio.h>

#include "shell_internal.h"
#include "vuno/check.h"

namespace {

constexpr CliCommandFlag kBuiltinFlags = CliCommandFlagParallelSafe | CliCommandFlagUseShellThread;
constexpr size_t kNamesPerRow = 3;

void help(PipeSide *, VunoString *, void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  vuno_check(shell != nullptr);
  printf("Available commands:\r\n\033[32m");
  size_t printed = 0;
  for (CliRegistry *registry : shell->registries) {
    cli_registry_lock(registry);
    const CliCommandDict *dict = cli_registry_get_commands(registry);
    for (const CliCommandDictEntry *entry = cli_command_dict_first(dict); entry != nullptr;
         entry = cli_command_dict_next(dict, entry)) {
      printf("%-30s", vuno_string_get_cstr(cli_command_dict_entry_name(entry)));
      if (++printed % kNamesPerRow == 0) printf("\r\n");
    }
    cli_registry_unlock(registry);
  }
  if (shell->ext_config != nullptr) {
    printf("\033[0m\r\nIf you added a new external command and can't see it above, run `reload_ext_cmds`");
  }
  printf("\033[0m\r\n");
}

void exit_shell(PipeSide *, VunoString *, void *context) {
  CliShell *shell = static_cast<CliShell *>(context);
  vuno_check(shell != nullptr);
  cli_shell_exit(shell);
}

}  // namespace

CliRegistry *cli_shell_builtins_alloc(CliShell *shell) {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command(registry, "help", kBuiltinFlags, help, shell);
  cli_registry_add_command(registry, "?", kBuiltinFlags, help, shell);
  cli_registry_add_command(registry, "exit", kBuiltinFlags, exit_shell, shell);
  return registry;
}
