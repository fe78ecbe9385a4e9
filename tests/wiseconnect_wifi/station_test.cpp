// The simulated network processor's Wi-Fi station through the SDK calls:
// scans that end later on the event thread, joins resolved against the air
// in modelled time, the association's loss and the reconnection tries as
// module-state events, frames both ways, fault injection.
#include <cstring>

#include "station_fixture.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

namespace station_test {
namespace {

using world::access_point;

constexpr uint32_t kScanMs = 1200;  // the default model's times
constexpr uint32_t kJoinMs = 800;

// Starts from the SDK's default configuration and changes the type alone; the extended type goes
// with the stored results that stored_results() reads.
sl_wifi_scan_configuration_t extended_scan() {
  sl_wifi_scan_configuration_t configuration = default_wifi_scan_configuration;
  configuration.type = SL_WIFI_SCAN_TYPE_EXTENDED;
  return configuration;
}

// Offers room for `array_length` records and cuts the vector to the count the call reports, so an
// emptied store gives an empty vector.
std::vector<sl_wifi_extended_scan_result_t> stored_results(uint16_t array_length) {
  std::vector<sl_wifi_extended_scan_result_t> records(array_length);
  uint16_t count = 0;
  sl_wifi_extended_scan_result_parameters_t parameters = {};
  parameters.scan_results = records.data();
  parameters.array_length = array_length;
  parameters.result_count = &count;
  EXPECT_EQ(sl_wifi_get_stored_scan_results(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &parameters), SL_STATUS_OK);
  records.resize(count);
  return records;
}

sl_wifi_module_state_stats_response_t module_state(const Seen &seen) {
  sl_wifi_module_state_stats_response_t record = {};
  EXPECT_EQ(seen.data.size(), sizeof record);
  // A size mismatch fails the test but does not stop it, so the copy is bounded by both sizes and
  // missing bytes stay zero.
  std::memcpy(&record, seen.data.data(), std::min(seen.data.size(), sizeof record));
  return record;
}

// (state code, reason code) of every module-state event so far.
std::vector<std::pair<uint8_t, uint8_t>> module_states() {
  std::vector<std::pair<uint8_t, uint8_t>> states;
  for (const Seen &seen : observed().stats_events) {
    const auto record = module_state(seen);
    states.emplace_back(record.state_code, record.reason_code);
  }
  return states;
}

using States = std::vector<std::pair<uint8_t, uint8_t>>;
// Pairs in the order module_states() builds them, state code then reason code. The four 0x90 pairs
// share a state and differ only in the reason.
constexpr std::pair<uint8_t, uint8_t> kAssociated = {0x80, 0};
constexpr std::pair<uint8_t, uint8_t> kNoResponse = {0x90, 1};
constexpr std::pair<uint8_t, uint8_t> kRejected = {0x90, 2};
constexpr std::pair<uint8_t, uint8_t> kNotFound = {0x90, 3};
constexpr std::pair<uint8_t, uint8_t> kUserLeft = {0x90, 6};

using StationScan = StationTest;

TEST_F(StationScan, EndsLaterOnTheEventThreadWithTheArraysLengthInTheRadiosOrder) {
  run([&] {
    // 30 networks over three channels, added out of channel order.
    const uint8_t channels[] = {11, 1, 6};
    for (int n = 0; n < 30; ++n) {
      NwpAccessPoint ap = access_point("net" + std::to_string(n), SL_WIFI_WPA2, "password" + std::to_string(n));
      // net0 goes to channel 11, net1 to 1, net2 to 6, net3 to 11 again, which puts ten networks
      // on each channel.
      ap.channel = channels[n % 3];
      ap.rssi_dbm = -40 - n;
      air().put(ap);
    }
    const uint64_t start = now_ms();
    const sl_wifi_scan_configuration_t configuration = extended_scan();
    ASSERT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration), SL_STATUS_IN_PROGRESS);
    // The first scan is still running, so a second start is refused. It must not add an event of
    // its own either.
    EXPECT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration), SL_STATUS_BUSY);
    EXPECT_TRUE(observed().scan_events.empty());
    ASSERT_TRUE(wait_until([] { return !observed().scan_events.empty(); }, 5000));
    // The poll has a step of one virtual millisecond, hence the tolerance of 1.
    EXPECT_NEAR(now_ms() - start, kScanMs, 1);
    // This reference points into a vector that grows with each scan event, so it is good only as
    // long as no further scan event arrives.
    const Seen &done = observed().scan_events[0];
    EXPECT_EQ(done.thread, "si91x_async_rx_event");
    EXPECT_EQ(done.event, SL_WIFI_SCAN_RESULT_EVENT);
    // The count, then every record (46 bytes each).
    sl_wifi_scan_result_t result;
    // The callback carries all 30 records, although the stored results are read below into a
    // shorter array of 28.
    ASSERT_EQ(done.data.size(), sizeof result + 30 * sizeof(sl_wifi_scan_info_t));
    std::memcpy(&result, done.data.data(), sizeof result);
    EXPECT_EQ(result.scan_count, 30u);
    sl_wifi_scan_info_t first, last;
    std::memcpy(&first, done.data.data() + sizeof result, sizeof first);
    // Record 29 is the last of the 30, so it starts 29 record sizes after the count. Copying it
    // out avoids reading a structure at an unaligned address.
    std::memcpy(&last, done.data.data() + sizeof result + 29 * sizeof last, sizeof last);

    // With 30 networks found and room for 28, the list is cut at the array's length. In channel
    // order the two left out are net24 and net27.
    const auto records = stored_results(28);
    ASSERT_EQ(records.size(), 28u);
    // Channel 1 first (every third network from net1), then 6, then 11.
    std::vector<std::string> expected;
    // Within a channel the networks keep the order in which they were added: net1, net4 up to
    // net28, then net2 up to net29, then net0 up to net27.
    for (uint8_t channel : {1, 6, 11}) {
      for (int n = 0; n < 30; ++n) {
        if (channels[n % 3] == channel) expected.push_back("net" + std::to_string(n));
      }
    }
    for (size_t n = 0; n < records.size(); ++n) {
      EXPECT_STREQ(reinterpret_cast<const char *>(records[n].ssid), expected[n].c_str()) << n;
    }
    EXPECT_EQ(records[0].rf_channel, 1);
    EXPECT_EQ(records[0].security_mode, SL_WIFI_WPA2);
    // The record holds the strength as a positive number, the dBm value without its sign.
    EXPECT_EQ(records[0].rssi, 41);  // net1 at -41 dBm
    EXPECT_EQ(records[0].network_type, 1);
    const uint8_t bssid[6] = {0x02, 0xA1, 0, 0, 0, 2};  // the second added
    EXPECT_EQ(std::memcmp(records[0].bssid, bssid, 6), 0);
    // The callback's records are the stored ones.
    EXPECT_STREQ(reinterpret_cast<const char *>(first.ssid), "net1");
    EXPECT_EQ(first.rf_channel, 1);
    EXPECT_EQ(first.rssi_val, 41);
    EXPECT_EQ(first.security_mode, SL_WIFI_WPA2);
    EXPECT_EQ(first.network_type, 1);
    EXPECT_EQ(std::memcmp(first.bssid, bssid, 6), 0);
    // expected[29] is net27, which the 28 stored records above do not reach.
    EXPECT_STREQ(reinterpret_cast<const char *>(last.ssid), expected[29].c_str());
    EXPECT_EQ(last.rf_channel, 11);

    sli_wifi_flush_scan_results_database();
    EXPECT_TRUE(stored_results(28).empty());
  });
}

TEST_F(StationScan, AFaultedCompletionCarriesItsStatusAndTheFailureBit) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    // The fault sits on the completion and not on the start, so the start still answers in
    // progress and the status arrives later with the event.
    nwp_sim_inject_fault(NwpCommand::WifiScanComplete, 0x10002);
    const sl_wifi_scan_configuration_t configuration = extended_scan();
    ASSERT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration), SL_STATUS_IN_PROGRESS);
    ASSERT_TRUE(wait_until([] { return !observed().scan_events.empty(); }, 5000));
    const Seen &done = observed().scan_events[0];
    EXPECT_EQ(done.event, SL_WIFI_SCAN_RESULT_EVENT | SL_WIFI_EVENT_FAIL_INDICATION);
    uint32_t status = 0;
    // A failed scan delivers the four-byte status alone, with no count and no records.
    ASSERT_EQ(done.data.size(), sizeof status);
    std::memcpy(&status, done.data.data(), sizeof status);
    EXPECT_EQ(status, 0x10002u);
    // A start that fails answers at once, and no event follows.
    nwp_sim_inject_fault(NwpCommand::WifiScan, SL_STATUS_TIMEOUT);
    EXPECT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &configuration), SL_STATUS_TIMEOUT);
    // Twice the scan time is long enough for a completion to show up if the refused start had
    // begun a scan after all.
    sleep_ms(2 * kScanMs);
    EXPECT_EQ(observed().scan_events.size(), 1u);
  });
}

// One join against an access point that is named "home" in each case. `offered` and
// `ap_passphrase` set up the access point; `ssid`, `wanted` and `passphrase` are what the station
// asks for; `status` is the expected answer.
struct JoinCase {
  const char *name;
  sl_wifi_security_t offered;
  const char *ap_passphrase;
  const char *ssid;
  sl_wifi_security_t wanted;
  const char *passphrase;
  sl_status_t status;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the structure.
void PrintTo(const JoinCase &c, std::ostream *out) { *out << c.name; }

class StationJoin : public StationTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(StationJoin, ResolvesTheAccessPointByNameAndSecurityInModelledTime) {
  const JoinCase c = GetParam();
  run([&] {
    air().put(access_point("home", c.offered, c.ap_passphrase));
    const uint64_t start = now_ms();
    EXPECT_EQ(join(c.ssid, c.wanted, c.passphrase), c.status);
    // Refused joins take the same modelled time as successful ones, so a missing network or a
    // wrong passphrase is not reported early.
    EXPECT_NEAR(now_ms() - start, kJoinMs, 1);
    EXPECT_EQ(nwp_sim_wifi_state().associated, c.status == SL_STATUS_OK);
    sl_wifi_interface_info_t info = {};
    EXPECT_EQ(sl_wifi_get_interface_info(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &info),
              c.status == SL_STATUS_OK ? SL_STATUS_OK : SL_STATUS_NOT_READY);
    if (c.status == SL_STATUS_OK) {
      // Channel 6 and the -45 dBm below come with access_point(), as the test sets neither.
      EXPECT_EQ(info.channel_number, 6);
      const uint8_t bssid[6] = {0x02, 0xA1, 0, 0, 0, 1};
      EXPECT_EQ(std::memcmp(info.bssid, bssid, 6), 0);
      int32_t rssi = 0;
      EXPECT_EQ(sl_wifi_get_signal_strength(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &rssi), SL_STATUS_OK);
      EXPECT_EQ(rssi, -45);
      // The module-state event travels over the event thread and may come after join() has
      // returned, so it is waited for.
      ASSERT_TRUE(wait_until([] { return !observed().stats_events.empty(); }, 100));
      EXPECT_EQ(module_states(), (States{kAssociated}));
      EXPECT_EQ(observed().stats_events[0].thread, "si91x_async_rx_event");
      EXPECT_EQ(observed().stats_events[0].event, SL_WIFI_STATS_MODULE_STATE_EVENT);
    } else {
      // A first join that fails reports through its return value only. The pause gives a stray
      // module-state event time to appear.
      sleep_ms(100);
      EXPECT_TRUE(observed().stats_events.empty());
    }
  });
}

// The cases vary the name, the security and the passphrase. A station asking for WPA2 is accepted
// by mixed and transition networks, while open and secured never match each other. The last
// argument turns each case's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationJoin,
    ::testing::Values(
        JoinCase{"Wpa2", SL_WIFI_WPA2, "correct horse", "home", SL_WIFI_WPA2, "correct horse", SL_STATUS_OK},
        JoinCase{"WrongPassphrase", SL_WIFI_WPA2, "correct horse", "home", SL_WIFI_WPA2, "battery staple",
                 SL_STATUS_SI91X_AUTHENTICATION_FAILURE},
        JoinCase{"MissingNetwork", SL_WIFI_WPA2, "correct horse", "away", SL_WIFI_WPA2, "correct horse",
                 SL_STATUS_SI91X_NO_AP_FOUND},
        JoinCase{"Open", SL_WIFI_OPEN, "", "home", SL_WIFI_OPEN, "", SL_STATUS_OK},
        JoinCase{"SecuredAskedOfAnOpenNetwork", SL_WIFI_OPEN, "", "home", SL_WIFI_WPA2, "correct horse",
                 SL_STATUS_SI91X_SECURITY_MISMATCH},
        JoinCase{"OpenAskedOfASecuredNetwork", SL_WIFI_WPA2, "correct horse", "home", SL_WIFI_OPEN, "",
                 SL_STATUS_SI91X_SECURITY_MISMATCH},
        JoinCase{"Wpa2OnAMixedNetwork", SL_WIFI_WPA_WPA2_MIXED, "correct horse", "home", SL_WIFI_WPA2,
                 "correct horse", SL_STATUS_OK},
        JoinCase{"Wpa2OnATransitionNetwork", SL_WIFI_WPA3_TRANSITION, "correct horse", "home", SL_WIFI_WPA2,
                 "correct horse", SL_STATUS_OK},
        JoinCase{"NameIsCaseSensitive", SL_WIFI_WPA2, "correct horse", "Home", SL_WIFI_WPA2, "correct horse",
                 SL_STATUS_SI91X_NO_AP_FOUND}),
    [](const ::testing::TestParamInfo<JoinCase> &info) { return std::string(info.param.name); });

// Calls the station refuses before any modelled time passes.
TEST_F(StationTest, JoinArgumentsTheStationCannotTakeAnswerAtOnce) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    const uint64_t start = now_ms();
    EXPECT_EQ(join("", SL_WIFI_WPA2, "correct horse"), SL_STATUS_INVALID_PARAMETER);
    // A WPA passphrase has at least 8 characters, and "short" has 5. The 65 characters below are
    // one more than the longest form, a 64-digit key.
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "short"), SL_STATUS_INVALID_PARAMETER);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, std::string(65, 'a')), SL_STATUS_INVALID_PARAMETER);
    // Compared exactly, without the usual tolerance: none of the three refusals may use even one
    // virtual millisecond.
    EXPECT_EQ(now_ms(), start);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // The station is already associated, so a second join is refused even with the same name and
    // passphrase.
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_INVALID_STATE);
  });
}

TEST_F(StationTest, AJoinPastItsTimeOutIsAbandoned) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    // The limit is 799 ms and the answer is due at 800 ms, so the call gives up just before it.
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse", kJoinMs - 1), SL_STATUS_TIMEOUT);
    // Waits well past the moment the abandoned answer was due, to show that it does not associate
    // the station behind the caller's back.
    sleep_ms(2 * kJoinMs);
    EXPECT_FALSE(nwp_sim_wifi_state().associated);
    // The slot is free again and a late answer does not count for the next.
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
  });
}

// The join's answer comes through the command engine: an event callback
// that never returns does not hold it up.
TEST_F(StationTest, AJoinCompletesWhileTheEventThreadIsBlocked) {
  // Static, because the callback below is a plain function pointer and its lambda can capture
  // nothing. The assignment that follows resets it when the test is repeated in one process.
  static bool release = false;
  release = false;
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    // Takes the place of the fixture's recording callback, so stats_events stays empty in this
    // test.
    ASSERT_EQ(sli_wifi_set_callback(
                  SL_WIFI_STATS_RESPONSE_EVENTS,
                  [](sl_wifi_event_t, void *, uint32_t, void *) -> sl_status_t {
                    while (!release) vuno_delay_tick(10);
                    return SL_STATUS_OK;
                  },
                  nullptr, nullptr),
              SL_STATUS_OK);
    nwp_sim_inject_module_state(0x90, 1);  // blocks the event thread
    // Gives the event thread time to enter the callback, so that it is really stuck when the join
    // begins.
    sleep_ms(5);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    release = true;
    // The callback looks at the flag every 10 ticks; 20 ms lets it return before the driver is
    // stopped.
    sleep_ms(20);
  });
}

TEST_F(StationTest, ALostAccessPointIsRetriedUntilItComesBack) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // The association's own event must be in the record first, as the counts of 2, 3 and 4 below
    // build on it.
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 1; }, 100));
    air().remove("home");
    const uint64_t gone = now_ms();
    // 40 missed beacons of 102.4 ms, then a try every 5 s.
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 2; }, 10000));
    // 40 times 102.4 ms is 4096 ms from the removal to the reported loss.
    EXPECT_NEAR(now_ms() - gone, 4096u, 1);
    EXPECT_TRUE(nwp_sim_wifi_state().reconnecting);
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 3; }, 10000));
    // The first try comes 5000 ms after the loss, at 9096 ms. The network is not on the air, so it
    // ends as not found.
    EXPECT_NEAR(now_ms() - gone, 4096u + 5000u, 1);
    // Twelve seconds hold at least two more tries, and neither adds an event because the outcome
    // has not changed.
    sleep_ms(12000);  // further tries that fail alike report nothing
    EXPECT_EQ(module_states(), (States{kAssociated, kNoResponse, kNotFound}));
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    // The next try is at most 5 s away, so the limit of 10 s leaves room for it and for the join
    // itself.
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 4; }, 10000));
    EXPECT_EQ(module_states(), (States{kAssociated, kNoResponse, kNotFound, kAssociated}));
    EXPECT_TRUE(nwp_sim_wifi_state().associated);
  });
}

TEST_F(StationTest, ChangedCredentialsEndInARejection) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // Changing the access point drops the station: the loss is reported first, and the next try is
    // then rejected. It is not "not found", because the name is still on the air.
    air().change("home", [](NwpAccessPoint &ap) { ap.passphrase = "battery staple"; });
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 3; }, 20000));
    EXPECT_EQ(module_states(), (States{kAssociated, kNoResponse, kRejected}));
    // Leaving stops the tries.
    EXPECT_EQ(sl_wifi_disconnect(SL_WIFI_CLIENT_INTERFACE), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_disconnect(SL_WIFI_CLIENT_INTERFACE), SL_STATUS_NOT_READY);
    ASSERT_TRUE(wait_until([] { return observed().stats_events.size() == 4; }, 100));
    // Longer than two retry intervals, so a try that was still scheduled would have run by now.
    sleep_ms(12000);
    EXPECT_EQ(module_states(), (States{kAssociated, kNoResponse, kRejected, kUserLeft}));
    EXPECT_FALSE(nwp_sim_wifi_state().reconnecting);
  });
}

TEST_F(StationTest, AnAccessPointBackInTimeIsNoLoss) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // Copied before the removal, so the very same access point goes back rather than a newly made
    // one.
    const NwpAccessPoint joined = air().list().at(0);
    air().remove("home");
    // One second is well short of the 4096 ms of missed beacons that count as a loss.
    sleep_ms(1000);
    air().put(joined);
    // Seven seconds after the removal the loss time has long passed, so a countdown that had not
    // been cancelled would show as an event.
    sleep_ms(6000);
    EXPECT_EQ(module_states(), (States{kAssociated}));
    EXPECT_TRUE(nwp_sim_wifi_state().associated);
  });
}

// Lays out an Ethernet frame: destination in bytes 0 to 5, source in 6 to 11, type in 12 and 13
// with the high byte first, so 0x86DD becomes 0x86, 0xDD. The rest is filler. `length` must be at
// least 14, since the header is written without a check.
std::vector<uint8_t> frame_to(const uint8_t (&destination)[6], const uint8_t (&source)[6], uint16_t ether_type,
                              size_t length) {
  std::vector<uint8_t> frame(length, 0x5A);
  std::memcpy(frame.data(), destination, 6);
  std::memcpy(frame.data() + 6, source, 6);
  frame[12] = static_cast<uint8_t>(ether_type >> 8);
  frame[13] = static_cast<uint8_t>(ether_type);
  return frame;
}

constexpr uint8_t kStation[6] = {0x02, 0x17, 0x91, 0x7a, 0x00, 0x01};
constexpr uint8_t kPeer[6] = {0x02, 0x50, 0x45, 0x45, 0x52, 0x01};
constexpr uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
// Differs from kPeer in the last byte only, so the station has to compare the whole address to
// leave such a frame alone.
constexpr uint8_t kOther[6] = {0x02, 0x50, 0x45, 0x45, 0x52, 0x02};

TEST_F(StationTest, FramesPassThroughTheAccessPointBothWays) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    // 1514 bytes is the largest ordinary Ethernet frame: a header of 14 and a payload of 1500,
    // without the checksum.
    const std::vector<uint8_t> out = frame_to(kPeer, kStation, 0x0800, 1514);
    EXPECT_EQ(sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, out.data(), 1514), SL_STATUS_NOT_READY);
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    EXPECT_EQ(sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, out.data(), 1514), SL_STATUS_OK);
    // One byte less than an Ethernet header.
    EXPECT_EQ(sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, out.data(), 13), SL_STATUS_INVALID_PARAMETER);
    // Three sends were made, but the one before the join and the short one must not reach the
    // peer.
    ASSERT_EQ(peer().received().size(), 1u);
    EXPECT_EQ(peer().received()[0], out);

    // To the station, to a group, and to another host (not taken).
    const std::vector<uint8_t> unicast = frame_to(kStation, kPeer, 0x86DD, 1514);
    const std::vector<uint8_t> broadcast = frame_to(kBroadcast, kPeer, 0x0806, 42);
    peer().send(unicast);
    peer().send(frame_to(kOther, kPeer, 0x0800, 100));
    peer().send(broadcast);
    // The frame for the other host was sent between these two. Finding the unicast and then the
    // broadcast in the record shows that it was skipped and not merely late.
    ASSERT_TRUE(wait_until([] { return observed().frames.size() == 2; }, 100));
    for (size_t n = 0; n < 2; ++n) {
      const Seen &seen = observed().frames[n];
      const std::vector<uint8_t> &frame = n == 0 ? unicast : broadcast;
      // Frames reach the hook on the command engine's thread, unlike scan and module-state events,
      // which come on the event thread.
      EXPECT_EQ(seen.thread, "sli_wifi_command_engine");
      ASSERT_EQ(seen.data.size(), 16 + frame.size());
      // A 16-byte descriptor precedes the frame and starts with its length, low byte first: 1514
      // is 0x05EA, stored as 0xEA, 0x05.
      EXPECT_EQ(seen.data[0] | (seen.data[1] << 8), static_cast<int>(frame.size()));
      EXPECT_EQ(std::vector<uint8_t>(seen.data.begin() + 16, seen.data.end()), frame);
    }
  });
}

TEST_F(StationTest, TheStationsOwnGroupFramesComeBack) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // The prefix 33:33 marks an IPv6 multicast address, here that of all nodes. An access point
    // repeats group frames to its stations, the sender included.
    const uint8_t all_nodes[6] = {0x33, 0x33, 0, 0, 0, 1};
    const std::vector<uint8_t> multicast = frame_to(all_nodes, kStation, 0x86DD, 86);
    ASSERT_EQ(sl_wifi_send_raw_data_frame(SL_WIFI_CLIENT_INTERFACE, multicast.data(), 86), SL_STATUS_OK);
    ASSERT_TRUE(wait_until([] { return observed().frames.size() == 1; }, 100));
    EXPECT_EQ(std::vector<uint8_t>(observed().frames[0].data.begin() + 16, observed().frames[0].data.end()),
              multicast);
    // The peer gets the frame once; the copy that comes back to the station is not delivered to it
    // again.
    EXPECT_EQ(peer().received().size(), 1u);
  });
}

TEST_F(StationTest, InjectedFaultsAnswerAfterTheirCount) {
  run([&] {
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    nwp_sim_inject_fault(NwpCommand::NetSetCredential, 0x77);
    // join() stores the credential first and returns that call's status, so the connection is not
    // attempted.
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), 0x77u);
    // This fault lets one join pass and answers the next, after which it is used up.
    nwp_sim_inject_fault(NwpCommand::WifiJoin, 0x10003, 1, 1);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // The station has to leave first, since a join while associated is refused for that reason and
    // would hide the fault. The faulted join leaves it unassociated, so the last one needs no
    // disconnect.
    EXPECT_EQ(sl_wifi_disconnect(SL_WIFI_CLIENT_INTERFACE), SL_STATUS_OK);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), 0x10003u);
    EXPECT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // This fault is not used up by a call, which the three identical answers show.
    nwp_sim_inject_fault(NwpCommand::WifiSignalStrength, 0x12345, kNwpFaultForever);
    int32_t rssi;
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(sl_wifi_get_signal_strength(SL_WIFI_CLIENT_INTERFACE, &rssi), 0x12345u);
    }
  });
}

TEST_F(StationTest, TheBootConfigurationAndTheReconnectionSettingsAreRecorded) {
  run([&] {
    EXPECT_EQ(nwp_sim_boot_configuration().boot_option, LOAD_NWP_FW);
    // Four different values, so that fields swapped or dropped on the way to the simulator would
    // fail the comparison.
    const sl_wifi_advanced_client_configuration_t reconnect = {7, 3, 20, 1};
    ASSERT_EQ(sl_wifi_set_advanced_client_configuration(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &reconnect),
              SL_STATUS_OK);
    const auto recorded = nwp_sim_wifi_state().reconnect;
    EXPECT_EQ(std::memcmp(&recorded, &reconnect, sizeof reconnect), 0);
  });
}

TEST_F(StationTest, EverythingGoesBackAfterTheStop) {
  run([&] {
    // Held as a copy, because it is needed for two starts after the driver has been stopped.
    sl_wifi_device_configuration_t configuration = nwp_sim_boot_configuration();
    ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    sleep_ms(5);  // "Init" deletes the driver's tasks
    // The baseline is taken once the tasks are gone; measured earlier, it would still count their
    // memory as used.
    const size_t heap = memmgr_get_free_heap();
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
    air().put(access_point("home", SL_WIFI_WPA2, "correct horse"));
    ASSERT_EQ(join("home", SL_WIFI_WPA2, "correct horse"), SL_STATUS_OK);
    // Stopped while still associated, so the memory held for the connection has to come back as
    // well.
    ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    EXPECT_FALSE(nwp_sim_wifi_state().associated);
    sleep_ms(5);
    EXPECT_EQ(memmgr_get_free_heap(), heap);
    // run() stops the driver after the body and expects that to succeed, so it has to be running
    // again.
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  });
}

}  // namespace
}  // namespace station_test
