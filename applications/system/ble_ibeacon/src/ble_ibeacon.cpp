// The "ble_ibeacon" command: its nested shell with the banner, the tool's
// start and stop around it.
#include "ble_ibeacon.h"

#include <stdio.h>

#include "cli/registry.h"
#include "cli/shell.h"
#include "ibeacon_internal.h"

namespace {

void ble_ibeacon_motd(void *) {
  puts("\r\n+-------------------------------+\r");
  puts("| Welcome to BLE iBeacon shell! |\r");
  puts("+-------------------------------+\r\n\r");
  puts("This application emulates an iBeacon beacon named \"iBeaconQVN\" with the ability to connect to it\r");
}

}  // namespace

extern "C" void ble_ibeacon_command(PipeSide *pipe, VunoString *, void *) {
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(ble_ibeacon_motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "ibeacon");
  cli_shell_start(shell);
  BLETiBeaconApp *app = ble_ibeacon_app_start(shell);
  cli_shell_join(shell);
  ble_ibeacon_app_stop(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
}
