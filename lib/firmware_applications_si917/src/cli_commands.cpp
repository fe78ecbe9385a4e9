// The command table of the global command line, in registration order.
// Each command adds its row here when it lands; every row runs in a thread
// of its own named after the command, with the pipe as its stdio.
#include "ble_ibeacon.h"
#include "ble_per_test.h"
#include "ble_usart_echo.h"
#include "cli_commands.h"
#include "crypto_command.h"
#include "crypto_test.h"
#include "netstat.h"
#include "nvm_test.h"
#include "wifi_calibration.h"
#include "wifi_cli_test.h"
#include "wifi_rf_test.h"
#include "firmware_applications/command_table.h"

namespace {

const TavorinInternalCommandApplication commands[] = {
    {cli_command_top, "top", 2048, CliCommandFlagDefault},
    {netstat_cli_command_entry, "netstat", 2048, CliCommandFlagDefault},
    {wifi_rf_test_command, "wifi_rf_test", 2048, CliCommandFlagDefault},
    {cli_command_uptime, "uptime", 2048, CliCommandFlagDefault},
    {cli_command_free, "free", 2048, CliCommandFlagDefault},
    {crypto_test, "crypto_test", 4096, CliCommandFlagDefault},
    {wifi_cli_test_command, "wifi_cli_test", 2048, CliCommandFlagDefault},
    {cli_command_crash, "crash", 2048, CliCommandFlagDefault},
    {cli_command_log, "log", 2048, CliCommandFlagDefault},
    {cli_command_echo, "echo", 2048, CliCommandFlagDefault},
    {nvm_test, "nvm_test", 2048, CliCommandFlagDefault},
    {cli_command_free_blocks, "free_blocks", 2048, CliCommandFlagDefault},
    {crypto_command, "crypto", 4096, CliCommandFlagDefault},
    {ble_ibeacon_command, "ble_ibeacon", 2048, CliCommandFlagDefault},
    {ble_usart_echo_command, "ble_usart_echo", 2048, CliCommandFlagDefault},
    {wifi_calibration_command, "wifi_calibration", 2048, CliCommandFlagDefault},
    {ble_test_command, "ble_test", 2048, CliCommandFlagDefault},
    {ble_per_test_command, "ble_per_test", 2048, CliCommandFlagDefault},
};

}  // namespace

extern "C" {

const TavorinInternalCommandApplication *const TAVORIN_CLI_COMMANDS = commands;
const size_t TAVORIN_CLI_COMMANDS_COUNT = sizeof(commands) / sizeof(commands[0]);

}  // extern "C"
