// "wifi_rf_test" typed at a shell on a device whose radio sits in a test
// bench: the banner and start, every sub-command's guards and output,
// transmit runs as the bench receives them, receive runs whose reports
// count frames a world transmitter sends at a set loss, and the processor
// and its statistics callback given back as the tool found them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "nwp_rf_sim.h"
#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/radio_session.h"
#include "vuno/kernel.h"
#include "wifi_callbacks.h"
#include "wifi_rf_test.h"

namespace {

using radio_test::Lines;
using radio_test::notification;
using radio_test::run_line;

constexpr char kPrompt[] = "wifi_rf_test";
constexpr uint64_t kNsPerMs = 1000000u;

CliRegistry *table() {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command_ex(registry, "wifi_rf_test", CliCommandFlagDefault, wifi_rf_test_command, nullptr, 2048);
  return registry;
}

void in_tool(const std::function<void(cli_test::Terminal &)> &body) {
  CliRegistry *registry = table();
  {
    cli_test::Terminal terminal(registry);
    terminal.send("wifi_rf_test\r");
    ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "start_app: 1"))) << terminal.output();
    terminal.drain();
    body(terminal);
    EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
  }
  cli_registry_free(registry);
}

// The text of the notifications printed so far, one line per piece.
Lines notifications(const cli_test::Terminal &terminal) {
  Lines pieces;
  const std::string lead = "\033[96m[wifi_rf_test]\033[0m ";
  for (const std::string &line : radio_test::split_lines(terminal.output())) {
    const size_t at = line.find(lead);
    if (at == std::string::npos) continue;
    std::string piece = line.substr(at + lead.size());
    const size_t end = piece.find("\033[0m\033[0K");
    pieces.push_back(end == std::string::npos ? piece : piece.substr(0, end));
  }
  return pieces;
}

TEST(WifiRfTest, OpeningStartsTheProcessorInTestModeAndExitStopsIt) {
  radio_test::run([](radio_test::World &) {
    CliRegistry *registry = table();
    {
      cli_test::Terminal terminal(registry);
      terminal.send("wifi_rf_test\r");
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "start_app: 1")));
      const Lines lines = radio_test::split_lines(terminal.output());
      const auto welcome = std::find(lines.begin(), lines.end(), "| Welcome to Wi-Fi RF test shell! |");
      ASSERT_TRUE(welcome - lines.begin() >= 2 && lines.end() - welcome >= 4) << terminal.output();
      EXPECT_EQ(Lines(welcome - 2, welcome + 4),
                (Lines{"", "+---------------------------------+", "| Welcome to Wi-Fi RF test shell! |",
                       "+---------------------------------+", "",
                       "Read the manual: applications/system/wifi_rf_test/README.md"}));
      EXPECT_EQ(notifications(terminal), (Lines{"Wi-Fi initialization successful", "start_app: 1"}));
      const sl_wifi_device_configuration_t boot = nwp_sim_boot_configuration();
      EXPECT_EQ(boot.boot_config.oper_mode, SL_WIFI_TRANSMIT_TEST_MODE);
      EXPECT_EQ(boot.boot_config.feature_bit_map, 0x81u);
      EXPECT_EQ(boot.boot_config.bt_feature_bit_map, 0x40000000u);
      EXPECT_EQ(nwp_sim_rf_state().antenna, SL_WIFI_ANTENNA_INTERNAL);
      EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
      EXPECT_FALSE(nwp_sim_state().running);
    }
    cli_registry_free(registry);
  });
}

// Each row runs after the ones before it in one session.
TEST(WifiRfTest, SubCommandsCheckTheirArgumentsAndState) {
  const std::string rates =
      "  1  2  5.5  11  6  9  12  18  24  36  48  54  MCS0  MCS1  MCS2  MCS3  MCS4  MCS5  MCS6  MCS7  MCS7_SG"
      "  802.11b_1  802.11b_5.5  802.11g  802.11n";
  const std::string red_end = "\033[0m";
  struct Row {
    const char *line;
    Lines printed;
  };
  const Row rows[] = {
      {"set_channel 0", {"\033[31margument out of bounds; expected >= 1, <= 14", red_end}},
      {"set_channel 15", {"\033[31margument out of bounds; expected >= 1, <= 14", red_end}},
      {"set_channel x", {"\033[31mexpected numeric argument", red_end}},
      {"set_channel 14", {"Channel set: 2484 MHz"}},
      {"set_channel 6", {"Channel set: 2437 MHz"}},
      {"set_power 127", {"Power set to 127"}},
      {"set_power 1", {"\033[31margument out of bounds; expected >= 2, <= 127", red_end}},
      {"set_power 50", {"\033[31margument out of bounds; expected >= 2, <= 18, or 127", red_end}},
      {"set_power 9", {"Power set to 9"}},
      {"set_rate 802.11g", {"Rate set"}},
      {"set_rate 7", {"\033[31munrecognized variant", red_end + "available variants:", rates}},
      {"set_mode cw_high", {"Mode set"}},
      {"set_mode", {"\033[31mexpected string argument", red_end + "available variants:",
                    "  burst  continuous  cw  cw_low  cw_high"}},
      {"set_mode burst", {"Mode set"}},
      {"tx_stop", {"Transmit test not started"}},
      {"tx_start", {"Transmit test start Success"}},
      {"set_channel 3", {"\033[31minvalid state 2; expected to be in state 0", red_end}},
      {"set_rate 54", {"\033[31minvalid state 2; expected to be in state 0", red_end}},
      {"tx_stop", {"Transmit test stop Success"}},
  };
  radio_test::run([&](radio_test::World &world) {
    in_tool([&](cli_test::Terminal &terminal) {
      for (const Row &row : rows) EXPECT_EQ(run_line(terminal, row.line, kPrompt), row.printed) << row.line;
      const auto emissions = world.bench.emissions();
      ASSERT_EQ(emissions.size(), 1u);
      EXPECT_EQ(emissions[0].transmission.channel, 6);
      EXPECT_EQ(emissions[0].transmission.power_dbm, 9);
      EXPECT_EQ(emissions[0].transmission.rate_code, 139);
      EXPECT_EQ(emissions[0].transmission.mode, SL_WIFI_TEST_BURST_MODE);
    });
  });
}

// Continuous mode: 200 ms of continuous transmission, a stop, then the
// request itself; tx_stop ends it and tx_start starts it again.
TEST(WifiRfTest, TxStartStopStartAsTheBenchReceivesIt) {
  radio_test::run([](radio_test::World &world) {
    in_tool([&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "set_mode continuous", kPrompt), Lines{"Mode set"});
      ASSERT_EQ(run_line(terminal, "set_channel 11", kPrompt), Lines{"Channel set: 2462 MHz"});
      EXPECT_EQ(run_line(terminal, "tx_start", kPrompt), Lines{"Transmit test start Success"});
      terminal.run_for(500);
      EXPECT_EQ(run_line(terminal, "tx_stop", kPrompt), Lines{"Transmit test stop Success"});
      EXPECT_EQ(run_line(terminal, "tx_start", kPrompt), Lines{"Transmit test start Success"});
      const auto emissions = world.bench.emissions();
      ASSERT_EQ(emissions.size(), 4u);
      for (const auto &emission : emissions) {
        EXPECT_EQ(emission.transmission.channel, 11);
        EXPECT_EQ(emission.transmission.mode, SL_WIFI_TEST_CONTINUOUS_MODE);
        EXPECT_EQ(emission.transmission.power_dbm, kNwpRfMaxPowerDbm);
        EXPECT_EQ(emission.transmission.length, 100);
      }
      EXPECT_NEAR(double(emissions[0].stop_ns - emissions[0].start_ns), 201.0 * kNsPerMs, 1000.0);
      EXPECT_GE(emissions[1].stop_ns - emissions[1].start_ns, 500u * kNsPerMs);
      EXPECT_EQ(emissions[3].stop_ns, 0u);
      // Frames at 6 Mbit/s, 100 bytes each back to back: 153.3 us apiece.
      const world::RfBench::ChannelSeen seen = world.bench.seen(11);
      EXPECT_EQ(world::RfBench::frames_in(emissions[1].transmission, 153333), 1u);
      EXPECT_GT(seen.frames, 500u * 1000u / 154u);
    });
    EXPECT_FALSE(nwp_sim_rf_state().transmitting);
  });
}

struct Report {
  int number, fail, pass, rssi;
};

// The reports among the notifications, and the averages line and totals.
std::vector<Report> reports(const Lines &pieces) {
  std::vector<Report> found;
  for (size_t i = 0; i + 4 < pieces.size(); i++) {
    int number = 0, fail = 0, pass = 0, rssi = 0;
    if (std::sscanf(pieces[i].c_str(), "WIFI STATS Recieved packet# %d", &number) == 1 &&
        pieces[i + 1] == "Rx Stats" && std::sscanf(pieces[i + 2].c_str(), "crc_fail_cnt: %d", &fail) == 1 &&
        std::sscanf(pieces[i + 3].c_str(), "crc_pass_cnt: %d", &pass) == 1 &&
        std::sscanf(pieces[i + 4].c_str(), "rssi: -%d", &rssi) == 1) {
      found.push_back({number, fail, pass, rssi});
    }
  }
  return found;
}

// "rx 3" with a world transmitter sending 200 frames a second on the
// channel with 10 % loss: reports 1 to 3 (the first after the start is
// skipped), the averages over 3 and the totals, then the run stops itself.
TEST(WifiRfTest, ARxRunReportsWhatTheBenchSentAtItsLoss) {
  radio_test::run([](radio_test::World &world) {
    world.bench.seed(7);
    world.bench.set_transmitter({1, 200, 0.10, -52});
    in_tool([&](cli_test::Terminal &terminal) {
      EXPECT_EQ(run_line(terminal, "rx 3", kPrompt),
                (Lines{"Receive Statistics...", "NOTE: Receive stats testing should be done in a controlled "
                                                "environment (RF shield box or chamber)."}));
      EXPECT_EQ(run_line(terminal, "rx", kPrompt),
                (Lines{"Receive test already enabled"}));
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Stop Statistics Report"), 8000)) << terminal.output();
      const Lines pieces = notifications(terminal);
      const std::vector<Report> shown = reports(pieces);
      ASSERT_EQ(shown.size(), 3u) << terminal.output();
      int pass = 0, fail = 0;
      double pass_share = 0, fail_share = 0;
      for (int i = 0; i < 3; i++) {
        EXPECT_EQ(shown[i].number, i + 1);
        EXPECT_EQ(shown[i].pass + shown[i].fail, 200);
        EXPECT_EQ(shown[i].rssi, 52);
        pass += shown[i].pass;
        fail += shown[i].fail;
        pass_share += shown[i].pass * 100.0 / 200;
        fail_share += shown[i].fail * 100.0 / 200;
      }
      // 600 frames at 10 % loss: the failures within four standard
      // deviations (sqrt(600 * 0.1 * 0.9) = 7.3) of 60.
      EXPECT_NEAR(fail, 60, 30);
      char averages[160], totals[80];
      std::snprintf(averages, sizeof averages, "CRC Average pass%% = %.6f,         CRC Average fail%% = %.6f",
                    pass_share / 3, fail_share / 3);
      std::snprintf(totals, sizeof totals, "Total : total_crc_pass %d, total_crc_fail %d", pass, fail);
      const auto at = std::find(pieces.begin(), pieces.end(), std::string(averages));
      ASSERT_NE(at, pieces.end()) << averages << "\n" << terminal.output();
      EXPECT_EQ(*(at + 1), totals);
      EXPECT_EQ(pieces.back(), "Stop Statistics Report");
      EXPECT_FALSE(nwp_sim_rf_state().receiving);
      // Idle again: settings are taken.
      EXPECT_EQ(run_line(terminal, "set_channel 2", kPrompt), Lines{"Channel set: 2417 MHz"});
    });
  });
}

// A run of 0 reports goes through the stop step back to Idle; a report
// without frames averages 0 percent, never "nan".
TEST(WifiRfTest, RxZeroStopsAndAnEmptyReportIsZeroPercent) {
  radio_test::run([](radio_test::World &) {
    in_tool([&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "rx 0", kPrompt).size(), 2u);
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Stop Statistics Report"), 4000)) << terminal.output();
      EXPECT_EQ(run_line(terminal, "set_power 5", kPrompt), Lines{"Power set to 5"});
      terminal.clear_output();
      ASSERT_EQ(run_line(terminal, "rx 1", kPrompt).size(), 2u);
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Stop Statistics Report"), 5000)) << terminal.output();
      const Lines pieces = notifications(terminal);
      EXPECT_NE(std::find(pieces.begin(), pieces.end(),
                          "CRC Average pass% = 0.000000,         CRC Average fail% = 0.000000"),
                pieces.end())
          << terminal.output();
      EXPECT_EQ(terminal.output().find("nan"), std::string::npos);
    });
  });
}

// tx_start during a receive run ends the run's statistics thread too: no
// report is shown after it, and the next run counts from 1 on its own.
TEST(WifiRfTest, TxStartDuringARxRunEndsItsThread) {
  radio_test::run([](radio_test::World &world) {
    world.bench.set_transmitter({1, 50, 0.0, -40});
    in_tool([&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "rx 5", kPrompt).size(), 2u);
      terminal.run_for(2500);
      EXPECT_EQ(run_line(terminal, "tx_start", kPrompt), Lines{"Transmit test start Success"});
      terminal.clear_output();
      terminal.run_for(3000);
      EXPECT_TRUE(reports(notifications(terminal)).empty()) << terminal.output();
      EXPECT_EQ(run_line(terminal, "rx 2", kPrompt),
                (Lines{"Transmit test stop Success", "Receive Statistics...",
                       "NOTE: Receive stats testing should be done in a controlled environment (RF shield box or "
                       "chamber)."}));
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Stop Statistics Report"), 5000)) << terminal.output();
      const std::vector<Report> shown = reports(notifications(terminal));
      ASSERT_EQ(shown.size(), 2u) << terminal.output();
      EXPECT_EQ(shown[0].number, 1);
      EXPECT_EQ(shown[1].number, 2);
      EXPECT_EQ(shown[1].pass, 50);
    });
  });
}

// Statistics events the services wait for.
int &owner_events() {
  static int events = 0;
  return events;
}
sl_status_t owner(sl_wifi_event_t, void *, uint32_t, void *) {
  owner_events()++;
  return SL_STATUS_OK;
}

// With the processor the services run: the tool uses it and leaves it
// running; while the tool runs its statistics reach the tool, after it
// the module-state events reach the services' callback again.
TEST(WifiRfTest, TheServicesProcessorAndCallbackAreGivenBack) {
  radio_test::run([](radio_test::World &world) {
    owner_events() = 0;
    world.bench.set_transmitter({1, 20, 0.0, -40});
    radio_test::boot_as_the_services_do();
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_STATS_RESPONSE_EVENTS, owner, nullptr), SL_STATUS_OK);
    in_tool([&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "rx 1", kPrompt).size(), 2u);
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Stop Statistics Report"), 5000)) << terminal.output();
      EXPECT_EQ(owner_events(), 0);
      // A run still going when the tool ends.
      ASSERT_EQ(run_line(terminal, "rx 5", kPrompt).size(), 2u);
      terminal.run_for(1500);
    });
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_EQ(nwp_sim_state().oper_mode, SL_WIFI_CLIENT_MODE);
    EXPECT_FALSE(nwp_sim_rf_state().receiving);
    nwp_sim_inject_module_state(0x90, 3);
    for (int tick = 0; tick < 1000 && owner_events() == 0; tick++) vuno_delay_tick(1);
    EXPECT_EQ(owner_events(), 1);
    ASSERT_EQ(wifi_callbacks_set_owner(SL_WIFI_STATS_RESPONSE_EVENTS, nullptr, nullptr), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
