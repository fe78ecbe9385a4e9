// The "ble_usart_echo" command: its nested shell with the banner, the
// tool's start and stop around it.
#include "ble_usart_echo.h"

#include <stdio.h>

#include "cli/registry.h"
#include "cli/shell.h"
#include "usart_echo_internal.h"

namespace {

void ble_usart_echo_motd(void *) {
  puts("\r\n+-----------------------------+\r");
  puts("| Welcome to BLE USART shell! |\r");
  puts("+-----------------------------+\r\n\r");
  printf("This application emulates an BLE USART named \"%s\" with the ability to connect to it.\r\n",
         BLE_USART_ECHO_NAME);
}

}  // namespace

extern "C" void ble_usart_echo_command(PipeSide *pipe, VunoString *, void *) {
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(ble_usart_echo_motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "ble_usart");
  cli_shell_start(shell);
  BLEUsartEchoApp *app = ble_usart_echo_app_start(shell);
  cli_shell_join(shell);
  ble_usart_echo_app_stop(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
}
