// The command line's start hook and the filling of the global registry.
#include "cli_commands.h"
#include "firmware_applications/command_table.h"
#include "vuno/check.h"
#include "vuno/record.h"

extern "C" {

void cli_commands_init(CliRegistry *registry) {
  vuno_check(registry != nullptr);
  cli_registry_add_command(registry, "device_info", CliCommandFlagParallelSafe, cli_command_device_info, nullptr);
  for (size_t i = 0; i < TAVORIN_CLI_COMMANDS_COUNT; i++) {
    const TavorinInternalCommandApplication &row = TAVORIN_CLI_COMMANDS[i];
    cli_registry_add_command_ex(registry, row.name, row.flags, row.callback, nullptr, row.stack_size);
  }
}

void cli_on_system_start(void) {
  CliRegistry *registry = cli_registry_alloc();
  cli_commands_init(registry);
  vuno_record_create("cli", registry);
}

}  // extern "C"
