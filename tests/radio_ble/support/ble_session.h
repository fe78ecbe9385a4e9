// A person at the command line running the BLE test tools on a device
// whose simulated network processor sits in the world's BLE air (with an
// independent central to scan and connect): the processor's driver threads
// run under the kernel, the network processor starts off.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/registry.h"
#include "support/terminal.h"
#include "world/ble_air.h"

namespace ble_test {

// A command of the outer shell.
struct Command {
  const char *name;
  CliCommandExecuteCallback callback;
};

// Runs `body` as runtime_test::run_balanced does (the heap balanced at the
// end, no halt) with a fresh network processor, the BLE air, and a shell
// that knows `commands`.
void run(const std::vector<Command> &commands,
         const std::function<void(world::ble::Air &, cli_test::Terminal &)> &body);

// Waits in virtual time, a millisecond at a time, until `done`; its last
// answer.
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms = 5000);

// Types "exit" at a nested shell and waits for the outer prompt.
void leave(cli_test::Terminal &terminal);

// Boots the network processor as the services do (client mode, Wi-Fi
// with BLE), for the cases where the services run it already.
void boot_as_the_services_do();

}  // namespace ble_test
