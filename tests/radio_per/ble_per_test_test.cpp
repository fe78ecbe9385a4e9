// "ble_per_test": its start-up against the simulated network processor,
// the sub-commands' guards and replies, and PER runs against the world's
// bench: what the bench receives of a transmit run, and what a receive run
// reports of the packets a world transmitter sends at a set loss.
#include <gtest/gtest.h>

#include <string>

#include "nwp_ble_rf_sim.h"
#include "nwp_ble_sim.h"
#include "nwp_sim.h"
#include "per_session.h"

namespace {

using per_test::Lines;
using per_test::notification;
using per_test::run_line;

// The tool prints this address in both its tx and rx listings. The bench's receiver and
// transmitter are set to the same value, because a receive run counts no packets sent under
// another address.
constexpr uint32_t kAccessAddress = 0x71764129u;

const std::string kBanner =
    "\r\n+---------------------------+\r\n"
    "| Welcome to BLE PER shell! |\r\n"
    "+---------------------------+\r\n\r\n"
    "Tests the BLE PER peripheral role.\r\n";

// Two kinds of evidence are checked: the text the shell prints, and the simulator's own state,
// read once while the tool runs and again after it has been left.
TEST(BlePerTest, StartsItsOwnProcessorForBleAloneAndStopsItOnExit) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    per_test::open(terminal, "ble_per_test", "start_app: 1");
    const std::string &output = terminal.output();
    EXPECT_NE(output.find(kBanner), std::string::npos) << output;
    const char *const steps[] = {
        "Wireless Initialization Success",
        "Set Region Success",
        "Disable WLAN radio success",
        "Firmware version is: 1711.2.11.1.0.0.6",
        "Local device address : 02:17:91:7A:00:02",
        "Local name set to: BLE_PERIPHERAL",
        "start_app: 1",
    };
    // Each search begins where the previous step was found, so the steps must appear in this
    // order. Other output may stand between them.
    size_t at = 0;
    for (const char *step : steps) {
      const size_t found = output.find(notification(step), at);
      // A failed ASSERT returns only from the enclosing lambda, so the remaining steps and the
      // leave call are then skipped.
      ASSERT_NE(found, std::string::npos) << step << " in " << output;
      at = found;
    }
    const NwpSimState state = nwp_sim_state();
    EXPECT_TRUE(state.running);
    EXPECT_EQ(state.region_code, SL_WIFI_REGION_US);
    EXPECT_FALSE(state.wlan_radio_on);
    // The extra parentheses around the vector are needed: the preprocessor does not group by
    // braces, so the commas in the list would otherwise split it into further macro arguments.
    EXPECT_EQ(nwp_ble_sim_state().local_name, (std::vector<uint8_t>{'B', 'L', 'E', '_', 'P', 'E', 'R', 'I', 'P',
                                                                    'H', 'E', 'R', 'A', 'L'}));
    per_test::leave(terminal);
    EXPECT_FALSE(nwp_sim_state().running);
  });
}

// Each required step's failure: its message, the tool's failure, the
// processor stopped again and no sub-command.
TEST(BlePerTest, AFailedStepStopsTheToolAndLeavesOnlyTheShellsCommands) {
  // The fault is kept as a function so that it can be set inside the run of its own case, before
  // the tool starts and reaches the step concerned.
  struct Case {
    const char *what;
    std::function<void()> inject;
    const char *message;
  };
  // The messages print the status as eight hex digits. The SL_STATUS names therefore appear as
  // their numbers (SL_STATUS_BUSY as 0x00000004), and the BLE calls' 0x4E01 is padded to
  // 0x00004E01.
  const Case cases[] = {
      {"boot", [] { nwp_sim_inject_fault(NwpCommand::Boot, SL_STATUS_FAIL); },
       "Wireless initialization failed, error code: 0x00000001"},
      {"region", [] { nwp_sim_inject_fault(NwpCommand::SetRegion, SL_STATUS_BUSY); },
       "Failed to set region, error code: 0x00000004"},
      {"radio", [] { nwp_sim_inject_fault(NwpCommand::DisableRadio, SL_STATUS_TIMEOUT); },
       "Failed to disable WLAN radio, error code: 0x00000007"},
      {"version", [] { nwp_sim_inject_fault(NwpCommand::FirmwareVersion, SL_STATUS_FAIL); },
       "Failed to fetch firmware version, error code: 0x00000001"},
      {"address", [] { nwp_sim_inject_fault(NwpCommand::BtAddress, SL_STATUS_NOT_READY); },
       "Failed to get local device address, error code: 0x00000003"},
      {"set name", [] { nwp_ble_sim_inject_fault(NwpBleCall::SetLocalName, 0x4E01); },
       "Failed to set local name, error code: 0x00004E01"},
      {"get name", [] { nwp_ble_sim_inject_fault(NwpBleCall::GetLocalName, 0x4E01); },
       "Failed to get local name, error code: 0x00004E01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    per_test::run([&](per_test::World &, cli_test::Terminal &terminal) {
      c.inject();
      // The text given here is the failure line, because a start-up that breaks off must not reach
      // "start_app: 1", as checked below.
      per_test::open(terminal, "ble_per_test", "Failed to start BLE PER test");
      EXPECT_NE(terminal.output().find(notification(c.message)), std::string::npos) << terminal.output();
      EXPECT_EQ(terminal.output().find(notification("start_app: 1")), std::string::npos);
      // The state is polled because the failure text alone does not show that the processor has
      // already stopped.
      EXPECT_TRUE(per_test::wait_until(terminal, [] { return !nwp_sim_state().running; }));
      EXPECT_EQ(run_line(terminal, "tx"), (Lines{"\033[31mcould not find command `tx`, try `help`\033[0m"}));
      per_test::leave(terminal);
    });
  }
}

// The second line ends the usage text, so a test can wait for it and know that the whole reply has
// been printed.
const std::string kUsageChannel[] = {"Usage: channel <0..39>", "  BLE channels 2402MHz to 2480MHz with 2MHz spacing"};

// All cases share one session, so accepted values stay in force from one case to the next. The tx
// listing further down is the sum of them: channel 39, PHY 4, length 255, payload type 7, mode 1,
// hopping 2 and power 7. Reordering or dropping an accepting case changes that listing.
TEST(BlePerTest, ParametersAreCheckedAndGoIntoTheRecords) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    per_test::open(terminal, "ble_per_test", "start_app: 1");
    const std::string usage_tx_power[] = {"Usage: tx_power <1..10 | 127>", "  Transmit power",
                                          "  1..10: 1dBm..10dBm, 127: Max Power Supported by Country region"};
    const Lines power_usage(std::begin(usage_tx_power), std::end(usage_tx_power));
    struct Case {
      const char *line;
      Lines expected;
    };
    // An argument error is printed in red, and the colour reset comes after its line break. That
    // is why the first usage line, not the error line, carries the "\033[0m" prefix in the
    // expected replies.
    const Case cases[] = {
        {"channel", {"\033[31mexpected numeric argument", "\033[0mUsage: channel <0..39>", kUsageChannel[1]}},
        {"channel 40",
         {"\033[31margument out of bounds; expected >= 0, <= 39", "\033[0mUsage: channel <0..39>", kUsageChannel[1]}},
        {"channel 39", {"BLE channel set to 39"}},
        {"phy_rate 4",
         {"\033[31margument out of bounds; expected >= 0, <= 3", "\033[0mUsage: phy_rate <0..3>",
          "  PHY 0: 1Mbps, 1: 2Mbps, 2: 125Kbps, 3: 500Kbps"}},
        {"phy_rate 2", {"PHY rate set to 4"}},
        {"payload_len 0",
         {"\033[31margument out of bounds; expected >= 1, <= 255", "\033[0mUsage: payload_len <1..255>",
          "  Payload length"}},
        {"payload_len 255", {"Payload length set to 255"}},
        {"payload_type 8",
         {"\033[31margument out of bounds; expected >= 0, <= 7", "\033[0mUsage: payload_type <0..7>",
          "  Payload type",
          "  0: PRBS9, 1: 11110000, 2: 10101010, 3: PRBS15, 4: 11111111, 5: 00000000, 6: 00001111, 7: 01010101"}},
        {"payload_type 7", {"Payload type set to 7"}},
        {"mode x",
         {"\033[31mexpected numeric argument", "\033[0mUsage: mode <0..2>", "  Transmit mode",
          "  0: Burst, 1: Continuous 2: Cw"}},
        {"mode 1", {"Transmit mode set to 1"}},
        {"hopping 3",
         {"\033[31margument out of bounds; expected >= 0, <= 2", "\033[0mUsage: hopping <0..2>",
          "  Frequency hopping", "  0: No hopping, 1: Fixed Hopping, 2: Random Hopping"}},
        {"hopping 2", {"Hopping set to 2"}},
        {"tx_power 0", [&] {
           // The argument check takes 1 to 127, so 0 gets the error and then the usage. A value
           // such as 50 passes that check but lies between 10 and 127, where no power is offered,
           // so the next case expects the usage alone, without error or colour codes.
           Lines lines = {"\033[31margument out of bounds; expected >= 1, <= 127"};
           lines.push_back("\033[0m" + power_usage[0]);
           lines.insert(lines.end(), power_usage.begin() + 1, power_usage.end());
           return lines;
         }()},
        {"tx_power 50", power_usage},
        {"tx_power 127", {"Tx power set to 127"}},
        {"tx_power 7", {"Tx power set to 7"}},
        {"stop", {"Invalid state"}},
    };
    for (const Case &c : cases) EXPECT_EQ(run_line(terminal, c.line), c.expected) << c.line;

    // A continuous run has no packets to count: no statistics thread.
    EXPECT_EQ(run_line(terminal, "tx"),
              (Lines{"BLE PER test Tx started", "cmd id: 0x13", "enable: 1", "access_addr: 0x71764129", "pkt_len: 255",
                     "phy_rate: 4", "rx_chnl_num: 39", "tx_chnl_num: 39", "scrambler_seed: 0", "payload_type: 7",
                     "le_chnl_type: 1", "tx_power: 7", "transmit_mode: 1", "freq_hop_en: 2", "ant_sel: 2",
                     "inter_pkt_gap: 0", "pll_mode: 0", "rf_type: 1", "rf_chain: 2"}));
    // The listing shows what the tool says it sent. The simulator's state shows what reached the
    // radio, so the two are checked separately.
    const NwpBleTestState radio = nwp_ble_sim_test_state();
    EXPECT_EQ(radio.test, NwpBleTestState::Test::PerTransmit);
    EXPECT_EQ(radio.transmission.channel, 39);
    // The number typed is a menu index, not the PHY value: "phy_rate 2" selects 125Kbps, is
    // confirmed as 4 and arrives at the radio as the coded S8 PHY.
    EXPECT_EQ(radio.transmission.phy, RSI_BLE_TEST_PHY_CODED_S8);
    EXPECT_EQ(radio.transmission.power_dbm, 7);
    EXPECT_EQ(radio.transmission.mode, RSI_BLE_PER_CONTINUOUS_MODE);
    EXPECT_EQ(radio.transmission.hopping, RSI_BLE_PER_RANDOM_HOPPING);
    // Burst runs report every 500 ms, so 1200 ms leaves room for two reports if a statistics
    // thread had been started by mistake.
    terminal.run_for(1200);
    EXPECT_EQ(terminal.output().find("Tx Stats"), std::string::npos) << terminal.output();
    EXPECT_EQ(run_line(terminal, "stop"), (Lines{"BLE PER test Tx stopped"}));
    EXPECT_EQ(nwp_ble_sim_test_state().test, NwpBleTestState::Test::None);
    per_test::leave(terminal);
  });
}

// While a run is on, every parameter and a second start are refused; after
// "stop" the same parameter is taken.
TEST(BlePerTest, ARunningTestRefusesParametersUntilStopped) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    per_test::open(terminal, "ble_per_test", "start_app: 1");
    // No parameter has been set in this session, so the listing shows the defaults: channel 10,
    // PHY 2 and no hopping. The bench tests below depend on these defaults.
    const Lines listing = run_line(terminal, "rx");
    ASSERT_FALSE(listing.empty());
    EXPECT_EQ(listing,
              (Lines{"BLE PER test Rx started", "cmd id: 0x14", "enable: 1", "access_addr: 0x71764129",
                     "ext_data_len_indication: 1", "phy_rate: 2", "rx_chnl_num: 10", "tx_chnl_num: 10",
                     "scrambler_seed: 0", "le_chnl_type: 1", "loop_back_mode: 0", "freq_hop_en: 0", "ant_sel: 2",
                     "duty_cycling_en: 0", "pll_mode: 0", "rf_type: 1", "rf_chain: 2"}));
    // State 2 is what the tool reports during a receive run, and 0 is the state in which
    // parameters are accepted.
    const std::string refused = "\033[31minvalid state 2; expected to be in state 0";
    // A receive run prints reports of its own between the replies, so the replies are searched for
    // in the output instead of being compared line by line. Clearing first keeps an earlier match
    // from satisfying the wait.
    terminal.clear_output();
    terminal.send("channel 5\r");
    ASSERT_TRUE(terminal.wait_for(kUsageChannel[1], 5000)) << terminal.output();
    EXPECT_NE(terminal.output().find(refused), std::string::npos) << terminal.output();
    terminal.clear_output();
    terminal.send("tx\r");
    ASSERT_TRUE(terminal.wait_for("\033[31mInvalid state\r\n\033[0m", 5000)) << terminal.output();
    // The refused "tx" must leave the receive run as it was, not replace or end it.
    EXPECT_EQ(nwp_ble_sim_test_state().test, NwpBleTestState::Test::PerReceive);
    terminal.clear_output();
    terminal.send("stop\r");
    ASSERT_TRUE(terminal.wait_for("BLE PER test Rx stopped\r\n", 5000)) << terminal.output();
    // The next command's reply is compared as a whole again, so no late report text may land in
    // it.
    per_test::quiet(terminal);
    EXPECT_EQ(run_line(terminal, "channel 5"), (Lines{"BLE channel set to 5"}));
    per_test::leave(terminal);
  });
}

// The device sends bursts; the bench's receiver, on the run's channel, PHY
// and access address, loses 10 % of them. The reports count what went out
// each 500 ms; the bench's failures fit the loss.
TEST(BlePerTest, ATransmitRunIsWhatTheBenchReceives) {
  per_test::run([](per_test::World &world, cli_test::Terminal &terminal) {
    constexpr double kLoss = 0.1;
    // A fixed seed makes the random losses repeat from one execution to the next.
    world.bench.seed(21);
    // The receiver is tuned to the tool's defaults, channel 10 and the 2M PHY, as no parameter is
    // set here. This happens before "tx", since the total checked below covers the emission from
    // its start.
    world.bench.tune_receiver({10, RSI_BLE_TEST_PHY_2M, kAccessAddress, kLoss});
    per_test::open(terminal, "ble_per_test", "start_app: 1");
    // Only the length is checked here: the start line and 18 record fields. The fields themselves
    // are compared in the parameter test.
    ASSERT_EQ(run_line(terminal, "tx").size(), 19u);
    // The values are copied out now because the output is cleared before "stop". More than six may
    // have arrived by then, and all of them enter the sum below.
    const std::vector<long> reports = per_test::wait_for_values(terminal, "tx_dones", 6);
    ASSERT_GE(reports.size(), 6u) << terminal.output();
    EXPECT_NE(terminal.output().find(notification("Tx Stats")), std::string::npos);
    terminal.clear_output();
    terminal.send("stop\r");
    ASSERT_TRUE(terminal.wait_for("BLE PER test Tx stopped\r\n", 5000)) << terminal.output();

    const std::vector<world::BleRfBench::Emission> emissions = world.bench.emissions();
    ASSERT_EQ(emissions.size(), 1u);
    const world::BleRfBench::Emission &emission = emissions[0];
    // A set stop time shows that the emission has ended. The packet count below is worked out from
    // stop minus start.
    EXPECT_NE(emission.stop_ns, 0u);
    EXPECT_EQ(emission.transmission.channel, 10);
    EXPECT_EQ(emission.transmission.phy, RSI_BLE_TEST_PHY_2M);
    EXPECT_EQ(emission.transmission.length, 32);
    EXPECT_EQ(emission.transmission.power_dbm, kNwpBleMaxPowerDbm);
    // 32 bytes at 2 Mbit/s: 172 us on the air, one packet per 625 us.
    EXPECT_EQ(emission.transmission.packet_ns, 172000u);
    // The 172 us follow from the BLE 2M frame: 32 bytes of payload plus 11 of preamble, access
    // address, header and CRC make 43 bytes, or 344 bits at 2 bits per microsecond.
    EXPECT_EQ(emission.transmission.packet_period_ns, 625000u);
    long reported = 0;
    for (long report : reports) {
      // 500,000 us divided by 625 us gives 800 packets, and the tolerance of 8 is one percent.
      EXPECT_NEAR(report, 800, 8) << "500 ms of packets 625 us apart";
      reported += report;
    }
    const world::BleRfBench::Received received = world.bench.received();
    const uint64_t total = received.crc_pass + received.crc_fail;
    // A lost packet counts as a CRC failure and does not vanish, so passes and failures together
    // must equal the packets sent, exactly.
    EXPECT_EQ(total, world::BleRfBench::packets_in(emission.transmission, emission.stop_ns - emission.start_ns));
    EXPECT_GE(total, static_cast<uint64_t>(reported));
    // Packets sent after the last report are on the air but unreported, and they must be fewer
    // than one report's worth. With six reports of 800, the total may lie from 4800 to 5599.
    EXPECT_LT(total, static_cast<uint64_t>(reported) + 800u);
    // The losses are random, so the failure count is held to a confidence range around 10 %, not
    // to an exact number.
    EXPECT_TRUE(per_test::within_confidence(received.crc_fail, total, kLoss));
    EXPECT_EQ(received.power_dbm, kNwpBleMaxPowerDbm);
    per_test::leave(terminal);
  });
}

// A world transmitter sends 1000 packets a second with a set loss; a
// receive run counts them only on its channel, PHY and access address.
TEST(BlePerTest, AReceiveRunReportsWhatTheWorldSentAtItsLoss) {
  struct Case {
    const char *what;
    world::BleRfBench::Transmitter transmitter;
    bool heard;
  };
  // Each case after the first differs from it in one property only, so a silent report can be put
  // down to that property. The first matches the tool's defaults.
  const Case cases[] = {
      {"the run's channel, PHY and address", {10, RSI_BLE_TEST_PHY_2M, kAccessAddress, 1000, 0.2, -60}, true},
      {"another PHY", {10, RSI_BLE_TEST_PHY_1M, kAccessAddress, 1000, 0.2, -60}, false},
      {"another access address", {10, RSI_BLE_TEST_PHY_2M, 0x12345678u, 1000, 0.2, -60}, false},
      {"another channel", {11, RSI_BLE_TEST_PHY_2M, kAccessAddress, 1000, 0.2, -60}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    per_test::run([&](per_test::World &world, cli_test::Terminal &terminal) {
      world.bench.seed(7);
      world.bench.set_transmitter(c.transmitter);
      per_test::open(terminal, "ble_per_test", "start_app: 1");
      ASSERT_EQ(run_line(terminal, "rx").size(), 17u);
      // Waiting is done on the failure counts alone. The passes and signal strengths are then read
      // from the same output, and their sizes are asserted because the loop below indexes six of
      // each.
      const std::vector<long> fails = per_test::wait_for_values(terminal, "crc_fail_cnt", 6);
      ASSERT_GE(fails.size(), 6u) << terminal.output();
      const std::vector<long> passes = per_test::values_of(terminal.output(), "crc_pass_cnt");
      const std::vector<long> rssi = per_test::values_of(terminal.output(), "rssi");
      ASSERT_GE(passes.size(), 6u);
      ASSERT_GE(rssi.size(), 6u);
      uint64_t failed = 0;
      uint64_t total = 0;
      for (size_t n = 0; n < 6; ++n) {
        // The nth pass and nth failure count are taken as one report, so their sum is the number
        // of packets heard in that period.
        const long packets = passes[n] + fails[n];
        if (c.heard) {
          // 1000 packets a second over 500 ms give 500. This also shows that counts start afresh
          // with each report, since a running total would give 1000 in the second.
          EXPECT_NEAR(packets, 500, 5) << "report " << n;
          EXPECT_EQ(rssi[n], -60);
        } else {
          EXPECT_EQ(packets, 0) << "report " << n;
          // With nothing heard, the signal strength stays 0 even though the transmitter is sending
          // at -60.
          EXPECT_EQ(rssi[n], 0);
        }
        failed += static_cast<uint64_t>(fails[n]);
        total += static_cast<uint64_t>(packets);
      }
      if (c.heard) {
        // The loss is judged over all six reports, about 3000 packets with some 600 failures,
        // since a single report of 500 would scatter more widely around 20 %.
        EXPECT_TRUE(per_test::within_confidence(failed, total, 0.2));
      }
      terminal.clear_output();
      terminal.send("stop\r");
      ASSERT_TRUE(terminal.wait_for("BLE PER test Rx stopped\r\n", 5000)) << terminal.output();
      per_test::leave(terminal);
    });
  }
}

}  // namespace
