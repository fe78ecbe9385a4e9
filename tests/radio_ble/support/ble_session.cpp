/*
 * Builds the simulated device for a BLE test and drives its shell. `run` nests the air, the
 * heap-balanced run, the registry and the terminal, and calls the test's body innermost; the other
 * helpers are for use inside that body.
 */
#include "support/ble_session.h"

#include <gtest/gtest.h>

#include "nwp_sim.h"
#include "sl_wifi.h"
#include "sl_wifi_device.h"
#include "support/runtime_test.h"
#include "vuno/kernel.h"

namespace ble_test {

void run(const std::vector<Command> &commands,
         const std::function<void(world::ble::Air &, cli_test::Terminal &)> &body) {
  nwp_sim_reset();
  {
    world::ble::Air air;
    runtime_test::run_balanced([&] {
      CliRegistry *registry = cli_registry_alloc();
      for (const Command &command : commands) {
        cli_registry_add_command_ex(registry, command.name, CliCommandFlagDefault, command.callback, nullptr, 2048);
      }
      {
        // The inner block destroys the terminal before its registry is freed, and both go before
        // the heap balance is taken.
        cli_test::Terminal terminal(registry);
        body(air, terminal);
      }
      cli_registry_free(registry);
    });
  }
  nwp_sim_reset();
}

bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  // `done` is asked once more after the loop, even after a success, so it should only observe.
  for (uint32_t t = 0; t < limit_ms && !done(); ++t) vuno_delay_ms(1);
  return done();
}

void leave(cli_test::Terminal &terminal) {
  terminal.clear_output();
  terminal.send("exit\r");
  ASSERT_TRUE(terminal.wait_for("\r\n917>: ", 5000)) << terminal.output();
}

void boot_as_the_services_do() {
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  configuration.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
}

}  // namespace ble_test
