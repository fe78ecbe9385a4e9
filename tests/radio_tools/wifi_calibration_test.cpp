// "wifi_calibration" typed at a shell on a device whose radio sits in a
// test bench: what the tool prints, what the bench receives (frames, power,
// carrier per channel), what the network processor stores, the DPD sequence
// in virtual time, and the processor given back as the tool found it.
#include <gtest/gtest.h>

#include <algorithm>

#include "nwp_rf_sim.h"
#include "nwp_sim.h"
#include "sl_wifi.h"
#include "support/radio_session.h"
#include "wifi_calibration.h"

namespace {

using radio_test::Lines;
using radio_test::notification;
using radio_test::run_line;

constexpr char kPrompt[] = "wifi_calibration";
constexpr int64_t kMHz = 1000000;
// A wait of n ms lasts n + 1 ticks (at least n whole milliseconds).
constexpr uint64_t kWait200 = 201u * 1000000u;
constexpr uint64_t kWait1000 = 1001u * 1000000u;

CliRegistry *table() {
  CliRegistry *registry = cli_registry_alloc();
  cli_registry_add_command_ex(registry, "wifi_calibration", CliCommandFlagDefault, wifi_calibration_command, nullptr,
                              2048);
  return registry;
}

// Runs `body` with the tool open in a terminal (its start notified), then
// leaves it with "exit".
void in_tool(radio_test::World &world, const std::function<void(cli_test::Terminal &)> &body) {
  CliRegistry *registry = table();
  {
    cli_test::Terminal terminal(registry);
    terminal.send("wifi_calibration\r");
    ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Transmit test started"))) << terminal.output();
    terminal.drain();
    body(terminal);
    EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
    (void)world;
  }
  cli_registry_free(registry);
}

TEST(WifiCalibration, OpeningStartsTheProcessorInTestModeAndTransmitsOnChannelOne) {
  radio_test::run([](radio_test::World &world) {
    CliRegistry *registry = table();
    {
      cli_test::Terminal terminal(registry);
      terminal.send("wifi_calibration\r");
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Transmit test started")));
      const Lines lines = radio_test::split_lines(terminal.output());
      const auto welcome = std::find(lines.begin(), lines.end(), "| Welcome to Wi-Fi calibration shell! |");
      ASSERT_TRUE(welcome - lines.begin() >= 2 && lines.end() - welcome >= 6) << terminal.output();
      const Lines banner(welcome - 2, welcome + 6);
      EXPECT_EQ(banner, (Lines{"",
                               "+-------------------------------------+",
                               "| Welcome to Wi-Fi calibration shell! |",
                               "+-------------------------------------+",
                               "",
                               "Read the manual: applications/system/wifi_calibration/README.md#gain-offset-calibration",
                               "Read the manual: applications/system/wifi_calibration/README.md#crystal-calibration",
                               "Read the manual: applications/system/wifi_calibration/README.md#wi-fi-calibration"}))
          << terminal.output();
      EXPECT_NE(terminal.output().find(notification(kPrompt, "Wi-Fi initialization successful")), std::string::npos);

      const sl_wifi_device_configuration_t boot = nwp_sim_boot_configuration();
      EXPECT_EQ(boot.boot_config.oper_mode, SL_WIFI_TRANSMIT_TEST_MODE);
      EXPECT_EQ(boot.boot_config.coex_mode, 6);
      EXPECT_EQ(boot.region_code, 4);
      EXPECT_EQ(boot.boot_config.custom_feature_bit_map, 0x28440000u);
      // Continuous for 200 ms, then the carrier of mode 2, both on channel 1
      // at 12 dBm and 6 Mbit/s.
      const auto emissions = world.bench.emissions();
      ASSERT_EQ(emissions.size(), 2u);
      EXPECT_EQ(emissions[0].transmission.mode, SL_WIFI_TEST_CONTINUOUS_MODE);
      EXPECT_NEAR(double(emissions[0].stop_ns - emissions[0].start_ns), double(kWait200), 1000.0);
      EXPECT_EQ(emissions[1].transmission.mode, SL_WIFI_TEST_CONTINUOUS_WAVE_MODE);
      EXPECT_EQ(emissions[1].stop_ns, 0u);
      EXPECT_NEAR(double(emissions[1].start_ns - emissions[0].stop_ns), double(kWait200), 1000.0);
      for (const auto &emission : emissions) {
        EXPECT_EQ(emission.transmission.channel, 1);
        EXPECT_EQ(emission.transmission.power_dbm, 12);
        EXPECT_EQ(emission.transmission.bitrate_kbps, 6000u);
        EXPECT_EQ(emission.transmission.carrier_hz, 2412 * kMHz);
      }
      EXPECT_GT(world.bench.seen(1).frames, 0u);

      // Leaving stops the transmission and the processor the tool started.
      EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
      EXPECT_FALSE(nwp_sim_rf_state().transmitting);
      EXPECT_NE(world.bench.emissions().back().stop_ns, 0u);
      EXPECT_FALSE(nwp_sim_state().running);
    }
    cli_registry_free(registry);
  });
}

// Each row runs after the ones before it in one session.
TEST(WifiCalibration, CommandsPrintTheirResultsAndUsage) {
  struct Row {
    const char *line;
    Lines printed;
  };
  const std::string variants =
      "  1  2  5.5  11  6  9  12  18  24  36  48  54  MCS0  MCS1  MCS2  MCS3  MCS4  MCS5  MCS6  MCS7  MCS7_SG";
  const Row rows[] = {
      {"set_channel 14", {"Invalid channel number"}},
      {"set_channel", {"set_channel <channel> 1-13, 1-2412Mhz, 6-2437Mhz, 13-2472Mhz"}},
      {"set_power 19", {"Invalid power value"}},
      {"set_power 1", {"Invalid power value"}},
      {"set_power x", {"set_power <power>  default=12, 2-18dBm, 127-max power"}},
      {"set_power 127", {"Transmit test started"}},
      {"set_rate MCS3", {"Transmit test started", "Rate set"}},
      {"set_rate 7", {"\033[31munrecognized variant", "\033[0mavailable variants:", variants}},
      {"set_rate", {"\033[31mexpected string argument", "\033[0mavailable variants:", variants}},
      {"set_mode", {"set_mode <index> 0-Burst, 1-Continuos, 2-CW, 3-CW-2,5, 4-CW+5"}},
      {"sl_calib_write 1 6 1 2 3",
       {"Calibration data write successful", "Calibration data read successful",
        "target 1, gain_offset_low:1, gain_offset_2:2, gain_offset_3:3,xo_tune:80,gain_offset_ch14:0"}},
      {"sl_calib_write 1 14 -1 -2 -3 70 5",
       {"Calibration data write successful", "Calibration data read successful",
        "target 1, gain_offset_low:-1, gain_offset_2:-2, gain_offset_3:-3,xo_tune:70,gain_offset_ch14:5"}},
      {"sl_calib_write 1 6 1 2",
       {"sl_calib_write <target> <flags> <gain_offset_low> <gain_offset_mid> <gain_offset_high> <xo_ctune> "
        "<gain_offset_ch14>"}},
      {"sl_calib_write 2 6 1 2 3", {"Calibration data write failed: 0x21"}},
      {"sl_freq_offset 12", {"Frequency offset correction successful"}},
      {"sl_freq_offset", {"sl_freq_offset <freq_offset_in_KHz>"}},
      {"sl_evm_offset 2 -3",
       {"Transmit test stopped", "EVM offset correction successful", "Transmit test started"}},
      {"sl_evm_offset 9 1", {"Transmit test stopped", "EVM offset correction failed: 0x21"}},
      {"sl_evm_offset 1", {"sl_evm_offset <index> <evm_offset>"}},
      {"sl_evm_write 1 2 1 2 3 4 5", {"EVM offset correction successful"}},
      {"sl_evm_write 1 2 1 2 3 4",
       {"sl_evm_write <target> <flags> <evm_offset_11B> <evm_offset_11G_36M_54M_11N_MCS3_MCS7> "
        "<evm_offset_11G_6M_24M_11N_MCS0_MCS2> <evm_offset_11N_MCS0>,<evm_offset_11N_MCS7>"}},
  };
  radio_test::run([&](radio_test::World &world) {
    in_tool(world, [&](cli_test::Terminal &terminal) {
      for (const Row &row : rows) EXPECT_EQ(run_line(terminal, row.line, kPrompt), row.printed) << row.line;
      // What the processor holds now.
      const NwpSimRfState state = nwp_sim_rf_state();
      EXPECT_EQ(state.transmit.rate, 259);
      EXPECT_EQ(state.transmit.power, 127);
      EXPECT_EQ(state.frequency_correction_khz, 12);
      EXPECT_EQ(state.evm_offset.evm_index, 2);
      EXPECT_EQ(state.evm_offset.evm_offset_val, -3);
      EXPECT_EQ(state.evm_stored[1].evm_offset_11N_MCS7, 5);
      EXPECT_EQ(state.calibration[1].xo_ctune, 70);
      EXPECT_EQ(state.calibration[1].gain_offset_ch14, 5);
    });
  });
}

// The gain offsets written change the power the bench receives, channel
// group by channel group; a frequency correction moves the carrier by the
// error measured.
TEST(WifiCalibration, TheRadioAppliesWhatWasWritten) {
  radio_test::run([](radio_test::World &world) {
    nwp_sim_set_carrier_error_hz(30000);
    in_tool(world, [&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "set_power 12", kPrompt), Lines{"Transmit test started"});
      ASSERT_EQ(run_line(terminal, "set_channel 1", kPrompt), Lines{"Transmit test started"});
      EXPECT_EQ(world.bench.seen(1).carrier_hz, 2412 * kMHz + 30000);
      ASSERT_EQ(run_line(terminal, "sl_freq_offset 30", kPrompt), Lines{"Frequency offset correction successful"});
      EXPECT_EQ(world.bench.seen(1).carrier_hz, 2412 * kMHz);
      ASSERT_EQ(run_line(terminal, "sl_calib_write 1 6 3 -2 1", kPrompt).size(), 3u);
      struct Case {
        int channel;
        int32_t power_dbm;
      };
      for (const Case &c : {Case{1, 15}, Case{6, 10}, Case{11, 13}}) {
        ASSERT_EQ(run_line(terminal, "set_channel " + std::to_string(c.channel), kPrompt),
                  Lines{"Transmit test started"});
        const world::RfBench::ChannelSeen seen = world.bench.seen(static_cast<uint16_t>(c.channel));
        EXPECT_EQ(seen.power_dbm, c.power_dbm) << c.channel;
        EXPECT_EQ(seen.carrier_hz, nwp_rf_channel_hz(static_cast<uint16_t>(c.channel))) << c.channel;
      }
    });
  });
}

// The DPD sequence: six channels, each transmitted for a second, stopped,
// a second's pause, collected, a second's pause; then the collection is
// written. The transmission stays stopped on channel 13 and a later
// setting starts it again.
TEST(WifiCalibration, TheDpdSequenceCollectsSixChannelsInVirtualTime) {
  radio_test::run([](radio_test::World &world) {
    in_tool(world, [&](cli_test::Terminal &terminal) {
      ASSERT_EQ(run_line(terminal, "set_channel 1", kPrompt), Lines{"Transmit test started"});
      const uint64_t start_ms = radio_test::now_ms();
      const Lines printed = run_line(terminal, "sl_process_dpd_calibration", kPrompt, 30000);
      Lines expected = {"Transmit command stopped"};
      for (const char *channel : {"1", "3", "6", "8", "b", "d"}) {
        expected.push_back(std::string("Transmit command started with channel num ") + channel);
        expected.push_back("Transmit command stopped");
        expected.push_back("calib val collect");
      }
      expected.push_back("calib-write pass");
      expected.push_back("DPD calibration successful");
      // "calib-write pass" is written with puts: a line feed alone.
      expected.pop_back();
      expected.back() = "calib-write pass\nDPD calibration successful";
      EXPECT_EQ(printed, expected);
      const NwpSimRfState state = nwp_sim_rf_state();
      ASSERT_EQ(state.dpd_stored.size(), 6u);
      const uint16_t channels[] = {1, 3, 6, 8, 11, 13};
      for (size_t i = 0; i < 6; i++) {
        EXPECT_EQ(state.dpd_stored[i].channel, channels[i]);
        EXPECT_EQ(state.dpd_stored[i].power_index, 127);
        // Each channel: a second's transmission, a second's pause, then the
        // collection and another second's pause.
        EXPECT_NEAR(double(state.dpd_stored[i].at_ns / 1000000u - start_ms), 2002.0 + 3003.0 * i, 1.0) << i;
      }
      EXPECT_TRUE(state.dpd_collected.empty());
      EXPECT_FALSE(state.transmitting);
      EXPECT_EQ(state.transmit.channel, 13);
      // Each channel was on the air for one second.
      size_t at = 0;
      for (const auto &emission : world.bench.emissions()) {
        if (emission.start_ns < start_ms * 1000000u) continue;
        ASSERT_LT(at, 6u);
        EXPECT_EQ(emission.transmission.channel, channels[at]);
        EXPECT_NEAR(double(emission.stop_ns - emission.start_ns), double(kWait1000), 1000.0) << at;
        at++;
      }
      EXPECT_EQ(at, 6u);
      // Nothing transmits: a setting starts the transmission again.
      EXPECT_EQ(run_line(terminal, "set_power 10", kPrompt), Lines{"Transmit test started"});
      EXPECT_TRUE(nwp_sim_rf_state().transmitting);
      EXPECT_EQ(world.bench.seen(13).power_dbm, 10);
    });
  });
}

// With the processor running under the services the tool uses it as it
// runs and leaves it running: only what the tool started is stopped.
TEST(WifiCalibration, AProcessorTheServicesRunIsLeftRunning) {
  radio_test::run([](radio_test::World &world) {
    radio_test::boot_as_the_services_do();
    in_tool(world, [&](cli_test::Terminal &) { EXPECT_TRUE(nwp_sim_rf_state().transmitting); });
    EXPECT_TRUE(nwp_sim_state().running);
    EXPECT_EQ(nwp_sim_state().oper_mode, SL_WIFI_CLIENT_MODE);
    EXPECT_FALSE(nwp_sim_rf_state().transmitting);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

// A processor that does not start: the failure is notified, only the
// shell's own commands are there, and nothing is left running.
TEST(WifiCalibration, AFailedStartLeavesOnlyTheShellsOwnCommands) {
  radio_test::run([](radio_test::World &) {
    nwp_sim_inject_fault(NwpCommand::Boot, SL_STATUS_TIMEOUT);
    CliRegistry *registry = table();
    {
      cli_test::Terminal terminal(registry);
      terminal.send("wifi_calibration\r");
      ASSERT_TRUE(terminal.wait_for(notification(kPrompt, "Failed to start Wi-Fi client interface: 0x7")))
          << terminal.output();
      terminal.run_for(300);
      const Lines unknown = run_line(terminal, "set_channel 3", kPrompt);
      ASSERT_EQ(unknown.size(), 1u);
      EXPECT_NE(unknown[0].find("could not find command `set_channel`"), std::string::npos) << unknown[0];
      EXPECT_FALSE(nwp_sim_state().running);
      EXPECT_EQ(run_line(terminal, "exit", "917"), Lines{});
    }
    cli_registry_free(registry);
  });
}

}  // namespace
