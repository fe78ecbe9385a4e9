// The "wifi_calibration" command: its nested shell with the banner, the
// tool's start and stop around it.
#include "wifi_calibration.h"

#include <stdio.h>

#include "calibration_internal.h"
#include "cli/registry.h"
#include "cli/shell.h"

// The documentation the banner names: settings of the build.
#ifndef WIFI_CALIBRATION_MANUAL_GAIN_OFFSET
#define WIFI_CALIBRATION_MANUAL_GAIN_OFFSET "applications/system/wifi_calibration/README.md#gain-offset-calibration"
#endif
#ifndef WIFI_CALIBRATION_MANUAL_CRYSTAL
#define WIFI_CALIBRATION_MANUAL_CRYSTAL "applications/system/wifi_calibration/README.md#crystal-calibration"
#endif
#ifndef WIFI_CALIBRATION_MANUAL_EXAMPLE
#define WIFI_CALIBRATION_MANUAL_EXAMPLE "applications/system/wifi_calibration/README.md#wi-fi-calibration"
#endif

namespace {

void wifi_calibration_motd(void *) {
  puts("\r\n+-------------------------------------+\r");
  puts("| Welcome to Wi-Fi calibration shell! |\r");
  puts("+-------------------------------------+\r\n\r");
  puts("Read the manual: " WIFI_CALIBRATION_MANUAL_GAIN_OFFSET "\r");
  puts("Read the manual: " WIFI_CALIBRATION_MANUAL_CRYSTAL "\r");
  puts("Read the manual: " WIFI_CALIBRATION_MANUAL_EXAMPLE "\r");
}

struct Command {
  const char *name;
  CliCommandExecuteCallback callback;
};

const Command kCommands[] = {
    {"sl_freq_offset", calibration_command_freq_offset},
    {"sl_calib_write", calibration_command_calib_write},
    {"sl_evm_offset", calibration_command_evm_offset},
    {"sl_evm_write", calibration_command_evm_write},
    {"sl_process_dpd_calibration", calibration_command_dpd},
    {"set_mode", calibration_command_set_mode},
    {"set_channel", calibration_command_set_channel},
    {"set_power", calibration_command_set_power},
    {"set_rate", calibration_command_set_rate},
};

}  // namespace

extern "C" void wifi_calibration_command(PipeSide *pipe, VunoString *, void *) {
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(wifi_calibration_motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "wifi_calibration");
  cli_shell_start(shell);
  CalibApp *app = calibration_app_start(shell);
  // Without a started tool the commands have nothing to work on: only the
  // shell's own commands are there.
  if (app != nullptr) {
    for (const Command &command : kCommands) {
      cli_registry_add_command(registry, command.name, CliCommandFlagDefault, command.callback, app);
    }
  }
  cli_shell_join(shell);
  calibration_app_stop(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
}
