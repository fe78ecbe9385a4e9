// The Wi-Fi service beside the radio tools: the real service serves the
// host on channel 1 while a person runs each Wi-Fi tool at a shell on the
// same device. After a tool has ended, the host's scan is answered and the
// station state follows the processor's module-state events again.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/terminal.h"
#include "support/typed_lines.h"
#include "wifi_calibration.h"
#include "wifi_cli_test.h"
#include "wifi_fixture.h"
#include "vuno/thread.h"
#include "wifi_rf_test.h"
#include "world/rf_bench.h"

namespace {

using namespace wifi_test;

constexpr WifiBackendState C = WifiBackendStateConnected;
constexpr WifiBackendState R = WifiBackendStateReconnecting;
constexpr WifiBackendState D = WifiBackendStateDisconnected;

// "Init"'s life after start-up: the threads of finished commands are
// reclaimed, which is what a shell waits for.
int32_t scrubber(void *) { vuno_thread_scrub(); }

void start_the_scrubber() {
  VunoThread *init = vuno_thread_alloc_service("Init", 1024, scrubber, nullptr);
  vuno_thread_set_priority(init, VunoThreadPriorityInit);
  vuno_thread_start(init);
}

CliRegistry *tool_table() {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command_ex(registry, "wifi_rf_test", CliCommandFlagDefault, wifi_rf_test_command, nullptr, 2048);
  cli_registry_add_command_ex(registry, "wifi_cli_test", CliCommandFlagDefault, wifi_cli_test_command, nullptr,
                              2048);
  cli_registry_add_command_ex(registry, "wifi_calibration", CliCommandFlagDefault, wifi_calibration_command,
                              nullptr, 2048);
  return registry;
}

// The SSIDs of a Scan response's entries.
std::vector<std::string> scanned_names(const std::vector<uint8_t> &response) {
  std::vector<std::string> names;
  const uint8_t count = response[1012];
  for (uint8_t i = 0; i < count && i < 28; i++) {
    const char *ssid = reinterpret_cast<const char *>(response.data() + 4 + 36 * i);
    names.emplace_back(ssid, strnlen(ssid, 34));
  }
  return names;
}

// What the host sees of the service: a scan answered with the air's
// network, a join, and the processor's loss of the network followed
// through Reconnecting to Disconnected.
void the_service_serves_the_host(const std::string &after) {
  SCOPED_TRACE("after " + after);
  const size_t sent = responses().size();
  send(request(WifiRequestTypeScan));
  std::vector<uint8_t> scan;
  ASSERT_TRUE(wait_until(
      [&] {
        const std::vector<std::vector<uint8_t>> all = responses();
        for (size_t i = sent; i < all.size(); i++) {
          if (all[i][0] == WifiRequestTypeScan) scan = all[i];
        }
        return !scan.empty();
      },
      10000))
      << "the scan was not answered";
  EXPECT_EQ(scan[1], WifiStatusOk);
  EXPECT_EQ(scanned_names(scan), std::vector<std::string>{"home"});

  const size_t before = published().size();
  connect_home();
  air().remove("home");
  EXPECT_TRUE(wait_until([&] { return published().size() >= before + 3; }, 30000));
  EXPECT_EQ(std::vector<WifiBackendState>(published().begin() + before, published().end()),
            (std::vector<WifiBackendState>{C, R, D}));
  air().put(world::access_point("home", SL_WIFI_WPA2, "correct horse"));
}

struct ToolRun {
  const char *name;
  std::function<void(cli_test::Terminal &)> session;
};

const ToolRun kToolRuns[] = {
    {"wifi_calibration",
     [](cli_test::Terminal &terminal) {
       terminal.send("wifi_calibration\r");
       ASSERT_TRUE(terminal.wait_for(cli_test::notification("wifi_calibration", "Transmit test started")))
           << terminal.output();
       EXPECT_EQ(cli_test::run_line(terminal, "set_channel 6", "wifi_calibration"),
                 cli_test::Lines{"Transmit test started"});
       EXPECT_EQ(cli_test::run_line(terminal, "exit", "917"), cli_test::Lines{});
     }},
    {"wifi_cli_test",
     [](cli_test::Terminal &terminal) {
       const cli_test::Lines lines = cli_test::run_line(terminal, "wifi_cli_test wifi_scan", "917");
       bool listed = false;
       for (const std::string &line : lines) listed = listed || line.rfind("home ", 0) == 0;
       EXPECT_TRUE(listed) << terminal.output();
     }},
    {"wifi_rf_test",
     [](cli_test::Terminal &terminal) {
       terminal.send("wifi_rf_test\r");
       ASSERT_TRUE(terminal.wait_for(cli_test::notification("wifi_rf_test", "start_app: 1"))) << terminal.output();
       ASSERT_EQ(cli_test::run_line(terminal, "rx 1", "wifi_rf_test").size(), 2u) << terminal.output();
       ASSERT_TRUE(terminal.wait_for(cli_test::notification("wifi_rf_test", "Stop Statistics Report"), 5000))
           << terminal.output();
       EXPECT_EQ(cli_test::run_line(terminal, "exit", "917"), cli_test::Lines{});
     }},
};

TEST(WifiServiceBesideTheRadioTools, AfterEachToolTheHostsScanIsAnsweredAndTheStateFollowsTheProcessor) {
  world::RfBench bench;  // the tools' receive runs count its frames
  bench.set_transmitter({1, 20, 0.0, -40});
  const link_test::Outcome outcome = run([] {
    start_the_scrubber();
    start();
    the_service_serves_the_host("start-up");
    CliRegistry *registry = tool_table();
    {
      cli_test::Terminal terminal(registry);
      for (const ToolRun &tool : kToolRuns) {
        SCOPED_TRACE(tool.name);
        tool.session(terminal);
        the_service_serves_the_host(tool.name);
      }
    }
    cli_registry_free(registry);
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  if (::testing::Test::HasFailure()) ADD_FAILURE() << "the device's log:\n" << outcome.log;
}

}  // namespace
