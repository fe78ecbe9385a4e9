// The BLE test tools under the running BLE service: a tool borrows the
// network processor and its BLE events while it runs (the service sees
// none of the tool's links), and gives them back when it ends, so that the
// service advertises again at the host's request and hears its central.
#include <gtest/gtest.h>

#include "ble_fixture.h"
#include "cli/registry.h"
#include "cli/shell.h"
#include "ibeacon_internal.h"
#include "nwp_sim.h"
#include "vuno/pipe.h"

namespace {

using namespace ble_test;
using world::ble::Central;

void no_motd(void *) {}

TEST(BleServiceBesideTheTools, TheServiceGetsItsEventsBackAfterTheBeacon) {
  Options options;
  options.bring_up = true;
  const Outcome outcome = run(
      [](World &world) {
        // The beacon on a shell that is never opened (its notifications
        // return at once).
        PipeSideBundle pipe = pipe_alloc(64, 1);
        CliRegistry *registry = cli_registry_alloc();
        CliShell *shell = cli_shell_alloc(no_motd, nullptr, pipe.bobs_side, registry, nullptr);
        BLETiBeaconApp *app = ble_ibeacon_app_start(shell);
        ASSERT_TRUE(wait_until([&] {
          const std::optional<world::ble::AdvertisingReport> report = world.air->scan();
          return report && report->data.size() == 30 && report->data[5] == 0x4C;
        }));
        {
          world::ble::CentralConfig config;
          config.private_address = false;
          Central central(*world.air, config);
          ASSERT_TRUE(central.connect());
          ASSERT_TRUE(wait_until([&] { return central.connected(); }));
          // A while on the beacon's link: the service hears nothing of it.
          const uint64_t events = world.air->events();
          ASSERT_TRUE(wait_until([&] { return world.air->events() >= events + 10; }));
          EXPECT_NE(ble_get_status(world.ble), BleServiceStatusConnected);
          central.disconnect();
          ASSERT_TRUE(wait_until([&] { return world.air->scan().has_value(); }));
        }
        ble_ibeacon_app_stop(app);
        cli_shell_free(shell);
        cli_registry_free(registry);
        pipe_free(pipe.alices_side);
        pipe_free(pipe.bobs_side);
        EXPECT_TRUE(nwp_sim_state().running);

        // The host has the service advertise again; its central is heard.
        ASSERT_TRUE(ask(hb::SystemCommand::Disable));
        ASSERT_TRUE(ask(hb::SystemCommand::Enable));
        ASSERT_TRUE(wait_until([&] { return world.air->scan().has_value(); }));
        Central central(*world.air);
        EXPECT_TRUE(connect_and_pair(world, central)) << log();
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
