// "wifi_cli_test" typed at a shell on a device whose network processor
// sits in an air of access points: the usage, the five operating modes and
// the refused ones, scans with their table, a scan's time-out and failure,
// a processor the services run left to them, and the scan's wait that lets
// lower threads run.
#include <gtest/gtest.h>

#include <cstdio>

#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/radio_session.h"
#include "support/runtime_test.h"
#include "vuno/kernel.h"
#include "wifi_callbacks.h"
#include "wifi_cli_test.h"

namespace {

using radio_test::Lines;
using radio_test::run_line;

const Lines kUsage = {
    "Usage:",
    "wifi_cli_test <cmd> <args>",
    "Cmd list:",
    "\twifi_init Init Wi-Fi interface \"ap-1\", \"apsta-2\", \"ble_coex\", \"client-0\", \"client_ipv6\", "
    "\"eap-3\", \"transmit_test-6\"",
    "\twifi_deinit Deinit Wi-Fi interface",
    "\twifi_scan Start Wi-Fi scanning",
};

void with_terminal(const std::function<void(cli_test::Terminal &)> &body) {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command_ex(registry, "wifi_cli_test", CliCommandFlagDefault, wifi_cli_test_command, nullptr, 2048);
  {
    cli_test::Terminal terminal(registry);
    body(terminal);
  }
  cli_registry_free(registry);
}

Lines tool(cli_test::Terminal &terminal, const std::string &arguments) {
  return run_line(terminal, "wifi_cli_test " + arguments, "917");
}

TEST(WifiCliTest, WithoutASubCommandItPrintsTheUsage) {
  radio_test::run([](radio_test::World &) {
    with_terminal([](cli_test::Terminal &terminal) {
      EXPECT_EQ(run_line(terminal, "wifi_cli_test", "917"), kUsage);
      EXPECT_EQ(tool(terminal, "scan"), kUsage);
      EXPECT_EQ(tool(terminal, "WIFI_INIT 2"), kUsage);
    });
  });
}

// Each mode's boot configuration as the processor received it; the
// numbers without a configuration are refused before the SDK is called.
TEST(WifiCliTest, WifiInitStartsTheProcessorInTheModeGiven) {
  struct Case {
    const char *arguments;
    Lines printed;
    uint16_t oper_mode;
    uint8_t region;
    uint32_t feature, tcp_ip, ext_custom, bt, ext_tcp_ip, config;
  };
  const Case cases[] = {
      {"wifi_init 0", {"Started client mode"}, 0, 1, 0x81, 0x80020D0C, 0x28480000, 0, 0x8000A100, 0x04000001},
      {"wifi_init 1", {"Started AP mode"}, 6, 1, 0x1, 0x10, 0x00080000, 0, 0, 0},
      {"wifi_init", {"Started STA + AP mode"}, 9, 1, 0x4, 0x80000814, 0x20480000, 0, 0x80000000, 0x1},
      {"wifi_init 3", {"Started enterprise client mode"}, 2, 1, 0x5, 0x80000804, 0x28480000, 0, 0xA100, 0},
      {"wifi_init 6", {"Started Transmit Test mode"}, 8, 4, 0x81, 0x80000004, 0x20000000, 0x40000000, 0x80000000, 1},
      {"wifi_init 6abc", {"Started Transmit Test mode"}, 8, 4, 0x81, 0x80000004, 0x20000000, 0x40000000, 0x80000000,
       1},
      {"wifi_init abc",
       {"wifi_cli_test wifi_init: illegal option -- abc",
        "usage: wifi_cli_test wifi_init wifi_init Init Wi-Fi interface \"ap-1\", \"apsta-2\", \"ble_coex\", "
        "\"client-0\", \"client_ipv6\", \"eap-3\", \"transmit_test-6\"",
        "Started STA + AP mode"},
       9, 1, 0x4, 0x80000814, 0x20480000, 0, 0x80000000, 0x1},
  };
  radio_test::run([&](radio_test::World &) {
    with_terminal([&](cli_test::Terminal &terminal) {
      for (const Case &c : cases) {
        EXPECT_EQ(tool(terminal, c.arguments), c.printed) << c.arguments;
        const sl_wifi_device_configuration_t boot = nwp_sim_boot_configuration();
        EXPECT_TRUE(nwp_sim_state().running) << c.arguments;
        EXPECT_EQ(boot.boot_option, 0x31);
        EXPECT_EQ(boot.region_code, c.region) << c.arguments;
        EXPECT_EQ(boot.boot_config.oper_mode, c.oper_mode) << c.arguments;
        EXPECT_EQ(boot.boot_config.feature_bit_map, c.feature) << c.arguments;
        EXPECT_EQ(boot.boot_config.tcp_ip_feature_bit_map, c.tcp_ip) << c.arguments;
        EXPECT_EQ(boot.boot_config.custom_feature_bit_map, 0x80000000u) << c.arguments;
        EXPECT_EQ(boot.boot_config.ext_custom_feature_bit_map, c.ext_custom) << c.arguments;
        EXPECT_EQ(boot.boot_config.bt_feature_bit_map, c.bt) << c.arguments;
        EXPECT_EQ(boot.boot_config.ext_tcp_ip_feature_bit_map, c.ext_tcp_ip) << c.arguments;
        EXPECT_EQ(boot.boot_config.config_feature_bit_map, c.config) << c.arguments;
        EXPECT_EQ(tool(terminal, "wifi_init 0"), Lines{"Failed to start Wi-Fi interface: 0x12"});
        EXPECT_EQ(tool(terminal, "wifi_deinit anything"), Lines{});
        EXPECT_FALSE(nwp_sim_state().running) << c.arguments;
      }
      for (const char *mode : {"4", "5", "7"}) {
        EXPECT_EQ(tool(terminal, std::string("wifi_init ") + mode),
                  Lines{"Selected Wi-Fi mode is not supported. Try 'help'Failed to start Wi-Fi interface: 0xb36"});
        EXPECT_FALSE(nwp_sim_state().running);
      }
      EXPECT_EQ(tool(terminal, "wifi_deinit"), Lines{"Failed to stop Wi-Fi interface: 0x11"});
    });
  });
}

std::string row(const std::string &ssid, unsigned security, unsigned bssid_last, unsigned channel, unsigned rssi) {
  char text[160];
  std::snprintf(text, sizeof text, "%-24s %4u,  %4u,   02:a1:00:00:00:%02x, %4u,  -%u", ssid.c_str(), security, 1u,
                bssid_last, channel, rssi);
  return text;
}

// Twenty networks in range: the table shows sixteen, in the radio's order;
// a name with control and escape bytes is printed with them replaced.
TEST(WifiCliTest, AScanOfTwentyNetworksShowsSixteenRows) {
  radio_test::run([](radio_test::World &world) {
    for (unsigned n = 1; n <= 20; n++) {
      NwpAccessPoint ap = world::access_point(n == 2 ? "evil\033[2J\a\x9b" "1m" : "net" + std::to_string(n),
                                              SL_WIFI_WPA2, "password");
      ap.bssid.octet[5] = static_cast<uint8_t>(n);
      ap.rssi_dbm = -40 - static_cast<int32_t>(n);
      world.air.put(ap);
    }
    radio_test::boot_as_the_services_do();
    with_terminal([](cli_test::Terminal &terminal) {
      const Lines printed = tool(terminal, "wifi_scan");
      Lines expected = {"Scanning...", "16 scan results:", "",
                        "   SSID                 SECURITY NETWORK       BSSID      CHANNEL RSSI"};
      for (unsigned n = 1; n <= 16; n++) {
        expected.push_back(row(n == 2 ? "evil?[2J??1m" : "net" + std::to_string(n), 2, n, 6, 40 + n));
      }
      expected.push_back("End");
      EXPECT_EQ(printed, expected);
      EXPECT_EQ(terminal.output().find('\a'), std::string::npos);
    });
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// Whose scan events arrive after the tool's scan: the owner's.
struct OwnerLog {
  int events = 0;
};
OwnerLog &owner_log() {
  static OwnerLog log;
  return log;
}
sl_status_t owner(sl_wifi_event_t, void *, uint32_t, void *) {
  owner_log().events++;
  return SL_STATUS_OK;
}

// No outcome within 10 s: status 7 and no table. The outcome that comes
// later reaches the group's owner; the tool's buffer is gone by then.
TEST(WifiCliTest, AScanWithoutAnOutcomeTimesOutAndItsLateResultGoesToTheOwner) {
  radio_test::run([](radio_test::World &world) {
    owner_log() = {};
    world.air.put(world::access_point("late", SL_WIFI_OPEN));
    NwpSimConfig config = nwp_sim_default_config();
    config.scan_time_ms = 15000;
    nwp_sim_configure(config);
    radio_test::boot_as_the_services_do();
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, owner, nullptr), SL_STATUS_OK);
    with_terminal([](cli_test::Terminal &terminal) {
      const uint64_t start = radio_test::now_ms();
      EXPECT_EQ(tool(terminal, "wifi_scan"), (Lines{"Scanning...", "Failed to scan Wi-Fi: 0x7"}));
      EXPECT_NEAR(double(radio_test::now_ms() - start), 10001.0, 5.0);
      terminal.run_for(6000);
      EXPECT_EQ(owner_log().events, 1);
    });
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

TEST(WifiCliTest, AFailedScanPrintsAnEmptyTableAndTheStatus) {
  radio_test::run([](radio_test::World &world) {
    world.air.put(world::access_point("there", SL_WIFI_OPEN));
    radio_test::boot_as_the_services_do();
    nwp_sim_inject_fault(NwpCommand::WifiScanComplete, 0x10002);
    with_terminal([](cli_test::Terminal &terminal) {
      EXPECT_EQ(tool(terminal, "wifi_scan extra"),
                (Lines{"wifi_cli_test wifi_scan not used arg", "Scanning...", "0 scan results:",
                       "       BSSID      CHANNEL RSSI", "EndFailed to scan Wi-Fi: 0x10002"}));
      EXPECT_EQ(tool(terminal, "wifi_deinit"), Lines{"Failed to stop Wi-Fi interface: 0x2"});
    });
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// The processor the services run: "wifi_init" is refused by the SDK,
// "wifi_deinit" does not stop it, and after a scan the scan group is the
// owner's again.
TEST(WifiCliTest, AProcessorTheServicesRunStaysTheirs) {
  radio_test::run([](radio_test::World &world) {
    owner_log() = {};
    world.air.put(world::access_point("home", SL_WIFI_OPEN));
    radio_test::boot_as_the_services_do();
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, owner, nullptr), SL_STATUS_OK);
    with_terminal([](cli_test::Terminal &terminal) {
      EXPECT_EQ(tool(terminal, "wifi_init 6"), Lines{"Failed to start Wi-Fi interface: 0x12"});
      EXPECT_EQ(tool(terminal, "wifi_deinit"), Lines{"Failed to stop Wi-Fi interface: 0x2"});
      EXPECT_TRUE(nwp_sim_state().running);
      EXPECT_EQ(nwp_sim_state().oper_mode, SL_WIFI_CLIENT_MODE);
      EXPECT_EQ(tool(terminal, "wifi_scan").size(), 6u);
      EXPECT_EQ(owner_log().events, 0);
    });
    // The service's own scan is answered to the service.
    sl_wifi_scan_configuration_t configuration = default_wifi_scan_configuration;
    ASSERT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration), SL_STATUS_IN_PROGRESS);
    for (int tick = 0; tick < 3000 && owner_log().events == 0; tick++) vuno_delay_tick(1);
    EXPECT_EQ(owner_log().events, 1);
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// A thread below the command's priority runs while the scan is waited
// for: the wait sleeps instead of yielding among equals.
TEST(WifiCliTest, TheScansWaitLetsLowerThreadsRun) {
  radio_test::run([](radio_test::World &world) {
    world.air.put(world::access_point("home", SL_WIFI_OPEN));
    radio_test::boot_as_the_services_do();
    static volatile bool scanning;
    static volatile uint32_t turns;
    scanning = true;
    turns = 0;
    runtime_test::Worker low(
        "Low",
        [] {
          while (scanning) {
            turns = turns + 1;
            vuno_delay_tick(1);
          }
        },
        VunoThreadPriorityLow, 2048);
    low.start();
    with_terminal([](cli_test::Terminal &terminal) {
      const uint32_t before = turns;
      EXPECT_EQ(tool(terminal, "wifi_scan").size(), 6u);
      // The scan takes 1200 ms; the low thread ran all along.
      EXPECT_GT(turns - before, 1000u);
    });
    scanning = false;
    low.join();
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
