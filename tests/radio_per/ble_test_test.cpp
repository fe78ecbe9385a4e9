// "ble_test": the direct test mode. Its start-up, the guards, a transmitter
// test as the bench measures it, a receiver test's count of what a world
// transmitter sent, and the state a failed start leaves.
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

// The test looks for this text as one unbroken substring of the raw terminal output, so the line
// ends and blank lines must match as well as the words.
const std::string kBanner =
    "\r\n+----------------------------+\r\n"
    "| Welcome to BLE Test shell! |\r\n"
    "+----------------------------+\r\n\r\n"
    "Tests the BLE GAP peripheral role.\r\n";

TEST(BleTest, StartsTheProcessorAndShowsItsIdentity) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    // Waits for the last start-up notification, so the two earlier ones are already in the output
    // when it is searched below.
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    const std::string &output = terminal.output();
    EXPECT_NE(output.find(kBanner), std::string::npos) << output;
    const size_t init = output.find(notification("Wi-Fi initialization is successful"));
    const size_t version = output.find(notification("Firmware version is: 1711.2.11.1.0.0.6"));
    ASSERT_NE(init, std::string::npos) << output;
    ASSERT_NE(version, std::string::npos) << output;
    EXPECT_LT(init, version);
    EXPECT_TRUE(nwp_sim_state().running);
    // The direct test mode keeps the WLAN radio as it boots.
    EXPECT_TRUE(nwp_sim_state().wlan_radio_on);
    per_test::leave(terminal);
    // The tool booted the processor itself here, so leaving has to stop it; one that was already
    // running is left on instead.
    EXPECT_FALSE(nwp_sim_state().running);
  });
}

TEST(BleTest, StartFailures) {
  struct Case {
    const char *what;
    std::function<void()> inject;
    const char *message;
    bool started;  // the sub-commands are there
  };
  const Case cases[] = {
      {"boot", [] { nwp_sim_set_unresponsive(true); }, "Wi-Fi Initialization Failed, Error Code : 0x7", false},
      {"address", [] { nwp_sim_inject_fault(NwpCommand::BtAddress, SL_STATUS_NOT_READY); },
       "Get local device address failed = 3", false},
      {"version only", [] { nwp_sim_inject_fault(NwpCommand::FirmwareVersion, SL_STATUS_FAIL); },
       "Firmware version Failed, Error Code : 0x1", true},
  };
  // Every row gets its own per_test::run, which resets the simulated processor before and after,
  // so an injected fault cannot leak into the next row.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    per_test::run([&](per_test::World &, cli_test::Terminal &terminal) {
      // The fault has to be in place before the tool opens, because the start-up commands are sent
      // while it opens.
      c.inject();
      per_test::open(terminal, "ble_test", c.message);
      nwp_sim_set_unresponsive(false);
      // open() returns as soon as the message is on the screen, which can be before the tool has
      // finished shutting the processor down, so the state is polled for up to 5 seconds instead
      // of read once.
      EXPECT_TRUE(per_test::wait_until(terminal, [&] { return nwp_sim_state().running == c.started; }));
      // "stop" serves as a probe for the sub-commands: where they were added it is refused because
      // no test runs, and where they were not the shell does not know the word.
      const Lines stop = run_line(terminal, "stop");
      EXPECT_EQ(stop, c.started ? Lines{"\033[31mInvalid state\033[0m"}
                                : Lines{"\033[31mcould not find command `stop`, try `help`\033[0m"});
      per_test::leave(terminal);
      EXPECT_FALSE(nwp_sim_state().running);
    });
  }
}

TEST(BleTest, ParametersAreCheckedAndPrintNothingWhenTaken) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    struct Case {
      const char *line;
      Lines expected;
    };
    // The rows share one session and their order matters. Channel 39, PHY 2, length 251 and
    // payload type 7 are set early and show up in the later "rx" and "tx" lines. A channel's
    // frequency is 2402 + 2 * channel, so 39 gives 2480 MHz and 3 gives 2408 MHz. The "channel 3"
    // refused during the receiver test changes nothing, which is why it is repeated after "stop".
    // An empty list means the command prints nothing.
    const Case cases[] = {
        {"channel 40",
         {"\033[31margument out of bounds; expected >= 0, <= 39", "\033[0mUsage: channel <0..39>",
          "  BLE channels 2402MHz to 2480MHz with 2MHz spacing"}},
        {"channel 39", {}},
        {"phy_rate", {"\033[31mexpected numeric argument", "\033[0mUsage: phy_rate <0..3>",
                      "  PHY 0: 1Mbps, 1: 2Mbps, 2: 125Kbps, 3: 500Kbps"}},
        {"phy_rate 2", {}},
        {"payload_len 252",
         {"\033[31margument out of bounds; expected >= 1, <= 251", "\033[0mUsage: payload_len <1..251>",
          "  Payload length"}},
        {"payload_len 251", {}},
        {"payload_type 7", {}},
        {"stop", {"\033[31mInvalid state\033[0m"}},
        {"rx", {"Rx test mode started. Channel:2480Mhz, Phy:125Kbps"}},
        {"channel 3",
         {"\033[31minvalid state 2; expected to be in state 0", "\033[0mUsage: channel <0..39>",
          "  BLE channels 2402MHz to 2480MHz with 2MHz spacing"}},
        {"tx", {"\033[31mInvalid state\033[0m"}},
        {"stop", {"Rx mode stopped, number of packets: 0"}},
        {"channel 3", {}},
        {"tx", {"Tx test mode started. Channel:2408Mhz, Phy:125Kbps, Payload_len:251, Payload_type:Alt Zero Alt One"}},
        {"stop", {"Tx mode stopped"}},
    };
    for (const Case &c : cases) EXPECT_EQ(run_line(terminal, c.line), c.expected) << c.line;
    per_test::leave(terminal);
  });
}

// The bench's receiver on the test's channel and PHY takes every packet of
// the transmitter test, one per standard test interval.
TEST(BleTest, ATransmitterTestIsWhatTheBenchReceives) {
  per_test::run([](per_test::World &world, cli_test::Terminal &terminal) {
    // The receiver is tuned before "tx" so that it hears the test from its first packet; the exact
    // count at the end depends on that.
    world.bench.tune_receiver({5, RSI_BLE_TEST_PHY_1M, RSI_BLE_TEST_ACCESS_ADDRESS, 0.0});
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    EXPECT_EQ(run_line(terminal, "channel 5"), Lines{});
    EXPECT_EQ(run_line(terminal, "payload_len 37"), Lines{});
    EXPECT_EQ(run_line(terminal, "payload_type 3"), Lines{});
    EXPECT_EQ(run_line(terminal, "tx"),
              (Lines{"Tx test mode started. Channel:2412Mhz, Phy:1Mbps, Payload_len:37, Payload_type:PRBS15"}));
    terminal.run_for(1000);
    EXPECT_EQ(run_line(terminal, "stop"), (Lines{"Tx mode stopped"}));
    const std::vector<world::BleRfBench::Emission> emissions = world.bench.emissions();
    ASSERT_EQ(emissions.size(), 1u);
    const NwpBleTestTransmission &t = emissions[0].transmission;
    EXPECT_EQ(t.channel, 5);
    EXPECT_EQ(t.phy, RSI_BLE_TEST_PHY_1M);
    EXPECT_EQ(t.length, 37);
    EXPECT_EQ(t.payload_type, 3);
    EXPECT_EQ(t.access_address, RSI_BLE_TEST_ACCESS_ADDRESS);
    // 37 bytes at 1 Mbit/s: 376 us, so one packet every 625 us.
    EXPECT_EQ(t.packet_ns, 376000u);
    // Around the 37 payload bytes go 1 of preamble, 4 of access address, 2 of header and 3 of CRC:
    // 47 bytes, or 376 bits at 1 us each.
    EXPECT_EQ(t.packet_period_ns, 625000u);
    // Measured from the emission itself, because the transmitter also runs while the commands are
    // typed and handled; the span is therefore at least the 1000 ms waited.
    const uint64_t span = emissions[0].stop_ns - emissions[0].start_ns;
    EXPECT_GE(span, 1000000000u);
    const world::BleRfBench::Received received = world.bench.received();
    EXPECT_EQ(received.crc_fail, 0u);
    // One second holds 1000000000 / 625000 = 1600 packets; the integer division drops an
    // unfinished last interval.
    EXPECT_EQ(received.crc_pass, span / 625000u);
    per_test::leave(terminal);
  });
}

// A world transmitter on channel 39, coded at S = 8, 500 packets a second,
// a quarter of them failing their check: the receiver test counts the good
// ones.
TEST(BleTest, AReceiverTestCountsTheGoodPacketsTheWorldSent) {
  per_test::run([](per_test::World &world, cli_test::Terminal &terminal) {
    constexpr double kLoss = 0.25;
    world.bench.seed(3);
    world.bench.set_transmitter({39, RSI_BLE_TEST_PHY_CODED_S8, RSI_BLE_TEST_ACCESS_ADDRESS, 500, kLoss, -70});
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    EXPECT_EQ(run_line(terminal, "channel 39"), Lines{});
    EXPECT_EQ(run_line(terminal, "phy_rate 2"), Lines{});
    EXPECT_EQ(run_line(terminal, "rx"), (Lines{"Rx test mode started. Channel:2480Mhz, Phy:125Kbps"}));
    // Read after "rx" has answered, and `to` after "stop" has, so both times are slightly off the
    // receiver's real start and end.
    const uint64_t from = radio_test::now_ms();
    terminal.run_for(4000);
    const Lines stopped = run_line(terminal, "stop");
    const uint64_t to = radio_test::now_ms();
    ASSERT_EQ(stopped.size(), 1u);
    const std::vector<long> counts = per_test::values_of(stopped[0], "Rx mode stopped, number of packets");
    ASSERT_EQ(counts.size(), 1u) << stopped[0];
    // About 4000 ms gives some 2000 packets, comfortably above the 1900 required next.
    const uint64_t sent = (to - from) / 2;  // one every 2 ms
    ASSERT_GT(sent, 1900u);
    const uint64_t good = static_cast<uint64_t>(counts[0]);
    // The 2 extra packets allow for the clock being read outside the commands.
    ASSERT_LE(good, sent + 2);
    // With 2000 sent, four standard deviations are 4 * sqrt(0.25 * 0.75 / 2000) = 0.039, so
    // roughly 423 to 577 lost packets are accepted.
    EXPECT_TRUE(per_test::within_confidence(sent - good, sent, kLoss));
    per_test::leave(terminal);
  });
}

// A start the radio refuses leaves the tool in the test's state: "stop"
// (which fails, as no test runs) brings it back.
TEST(BleTest, AFailedStartNeedsAStopBeforeTheNextTest) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    // The fault is spent on the first "tx": the last one below succeeds without anything clearing
    // it.
    nwp_ble_sim_inject_fault(NwpBleCall::TxTestMode, 0x4E01);
    EXPECT_EQ(run_line(terminal, "tx"), (Lines{"\033[31mFailed to start Tx test mode\033[0m"}));
    // This refusal comes from the tool's own state and not from the radio, as the different
    // message shows.
    EXPECT_EQ(run_line(terminal, "tx"), (Lines{"\033[31mInvalid state\033[0m"}));
    EXPECT_EQ(run_line(terminal, "stop"), (Lines{"\033[31mFailed to stop test mode\033[0m"}));
    // Nothing was set in this session, so the line shows the tool's defaults; 2434 MHz is channel
    // 16, as 2402 + 2 * 16.
    EXPECT_EQ(run_line(terminal, "tx"),
              (Lines{"Tx test mode started. Channel:2434Mhz, Phy:1Mbps, Payload_len:32, Payload_type:PRBS9"}));
    EXPECT_EQ(nwp_ble_sim_test_state().test, NwpBleTestState::Test::Transmitter);
    // Leaving ends the running test with the processor.
    per_test::leave(terminal);
    EXPECT_EQ(nwp_ble_sim_test_state().test, NwpBleTestState::Test::None);
  });
}

}  // namespace
