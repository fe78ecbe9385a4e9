// The BLE tools beside the running Wi-Fi service: the service boots the
// network processor, each tool borrows it (started and stopped as its
// command does, with a shell that shows nothing), and after the tool has
// ended the host's scan on channel 1 is still answered by the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "cli/registry.h"
#include "cli/shell.h"
#include "ibeacon_internal.h"
#include "nwp_sim.h"
#include "usart_echo_internal.h"
#include "vuno/pipe.h"
#include "vuno/thread.h"
#include "wifi_fixture.h"
#include "world/ble_air.h"

namespace {

// "Init"'s life after start-up: finished threads (the tools' workers) are
// reclaimed, so that joining them returns.
int32_t scrubber(void *) { vuno_thread_scrub(); }

void no_motd(void *) {}

// Starts a tool on a shell that is never opened (its notifications return
// at once), waits until the air hears its advertising (beginning with
// `first_ad_bytes`) and stops it.
void with_tool(const std::function<void *(CliShell *)> &start, const std::function<void(void *)> &stop,
               world::ble::Air &air, const std::vector<uint8_t> &first_ad_bytes) {
  PipeSideBundle pipe = pipe_alloc(64, 1);
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(no_motd, nullptr, pipe.bobs_side, registry, nullptr);
  void *app = start(shell);
  EXPECT_TRUE(wifi_test::wait_until(
      [&] {
        const std::optional<world::ble::AdvertisingReport> report = air.scan();
        return report && report->data.size() >= first_ad_bytes.size() &&
               std::equal(first_ad_bytes.begin(), first_ad_bytes.end(), report->data.begin());
      },
      5000));
  stop(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
  pipe_free(pipe.alices_side);
  pipe_free(pipe.bobs_side);
}

TEST(BleToolsBesideTheWifiService, AHostScanIsAnsweredAfterEachTool) {
  const link_test::Outcome outcome = wifi_test::run([] {
    world::ble::Air ble_air;
    VunoThread *init = vuno_thread_alloc_service("Init", 1024, scrubber, nullptr);
    vuno_thread_set_priority(init, VunoThreadPriorityInit);
    vuno_thread_start(init);
    wifi_test::start();
    size_t answered = 0;
    const auto scan_is_answered = [&] {
      wifi_test::send(wifi_test::request(WifiRequestTypeScan));
      ASSERT_TRUE(wifi_test::wait_responses(++answered, 5000)) << link_test::log();
      const std::vector<uint8_t> response = wifi_test::responses().back();
      EXPECT_EQ(response[0], WifiRequestTypeScan);
      EXPECT_EQ(response[1], WifiStatusOk);
      EXPECT_EQ(response[1012], 1);  // "home"
    };
    scan_is_answered();

    with_tool([](CliShell *shell) -> void * { return ble_ibeacon_app_start(shell); },
              [](void *app) { ble_ibeacon_app_stop(static_cast<BLETiBeaconApp *>(app)); }, ble_air,
              {0x02, 0x01, 0x1A, 0x1A, 0xFF, 0x4C, 0x00});
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_FALSE(ble_air.scan().has_value());
    scan_is_answered();

    with_tool([](CliShell *shell) -> void * { return ble_usart_echo_app_start(shell); },
              [](void *app) { ble_usart_echo_app_stop(static_cast<BLEUsartEchoApp *>(app)); }, ble_air,
              {0x02, 0x01, 0x06, 0x0F, 0x09, 'Q', 'V', 'N'});
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_FALSE(ble_air.scan().has_value());
    scan_is_answered();
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason << outcome.log;
}

}  // namespace
