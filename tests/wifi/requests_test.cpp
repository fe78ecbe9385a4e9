// The host's requests on channel 1 end to end: the response images per
// type, the deferred scan, and the frames and fields outside the protocol.
#include <gtest/gtest.h>

#include <cstring>

#include "wifi_fixture.h"

namespace wifi_test {
namespace {

using link_test::Outcome;

// Copies the tail of a response from offset `from`; the bytes may hold anything, and all_zero()
// judges them. `from` must not exceed the size, so the tests that compare whole images assert the
// size first.
std::vector<uint8_t> zeros_from(const std::vector<uint8_t> &response, size_t from) {
  return std::vector<uint8_t>(response.begin() + from, response.end());
}

bool all_zero(const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

// A halt ends up in the outcome, and the whole log is printed with it. An ASSERT_ in a body
// returns from that lambda only, so this check and the log checks after run() still execute.
void expect_clean(const Outcome &outcome) {
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason << "\n" << outcome.log;
}

TEST(WifiRequests, InitAnswersTheStationMacAndZerosAfterIt) {
  const Outcome outcome = run([] {
    start();
    send(request(WifiRequestTypeInit));
    ASSERT_TRUE(wait_responses(1, 1000));
    const std::vector<uint8_t> response = responses()[0];
    ASSERT_EQ(response.size(), WIFI_RESPONSE_SIZE);
    const std::vector<uint8_t> head = {0, 0, 0, 0, 0x02, 0x17, 0x91, 0x7a, 0x00, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(response.begin(), response.begin() + 10), head);
    EXPECT_TRUE(all_zero(zeros_from(response, 10)));
  });
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[D][Wifi] \033[0mInit"), std::string::npos);
}

// Every answer is 1016 bytes: type, status, two zeros, the payload.
struct ImageCase {
  const char *name;
  std::function<void()> prepare;
  std::vector<uint8_t> request;
  std::vector<uint8_t> head;  // the first bytes of the answer; every later byte is zero
};

void PrintTo(const ImageCase &c, std::ostream *out) { *out << c.name; }

class WifiResponseImages : public ::testing::TestWithParam<ImageCase> {};

TEST_P(WifiResponseImages, AreWholeAndZeroPastTheirFields) {
  const ImageCase &c = GetParam();
  const Outcome outcome = run([&] {
    start();
    if (c.prepare) c.prepare();
    // Answers caused by prepare() are already counted here, so `before` is the index of the next
    // one. For Disconnect, connect_home() leaves the Connect answer and a backend report, so
    // responses()[2] is examined.
    const size_t before = responses().size();
    send(c.request);
    // The limit has to cover failed joins: a missing network takes three tries of 800 ms plus 250
    // ms, about 3150 ms, before its answer.
    ASSERT_TRUE(wait_responses(before + 1, 20000));
    const std::vector<uint8_t> response = responses()[before];
    ASSERT_EQ(response.size(), WIFI_RESPONSE_SIZE);
    EXPECT_EQ(std::vector<uint8_t>(response.begin(), response.begin() + c.head.size()), c.head);
    EXPECT_TRUE(all_zero(zeros_from(response, c.head.size())));
  });
  expect_clean(outcome);
}

// The head's length does not weaken a row: {4, WifiStatusError} leaves bytes 2 to 1015 to the zero
// check, and {3, 0, 0, 0} leaves bytes 4 to 1015. The first byte of an answer repeats the
// request's type, also for types that are not served, such as 7 and 255.
INSTANTIATE_TEST_SUITE_P(
    Types, WifiResponseImages,
    ::testing::Values(
        ImageCase{"Connect", nullptr, connect_request("home", "correct horse", WifiSecurityModeWpa2), {2, 0, 0, 0}},
        ImageCase{"ConnectWrongPassphrase", nullptr, connect_request("home", "battery staple", WifiSecurityModeWpa2),
                  {2, WifiStatusAuthenticationFailed, 0, 0}},
        ImageCase{"ConnectMissingNetwork", nullptr, connect_request("away", "correct horse", WifiSecurityModeWpa2),
                  {2, WifiStatusAccessPointNotFound, 0, 0}},
        ImageCase{"Disconnect", [] { connect_home(); }, request(WifiRequestTypeDisconnect), {3, 0, 0, 0}},
        ImageCase{"DisconnectWhileDisconnected", nullptr, request(WifiRequestTypeDisconnect),
                  {3, WifiStatusError, 0, 0}},
        ImageCase{"BackendInfoIsNoRequest", nullptr, request(WifiRequestTypeBackendInfo), {4, WifiStatusError}},
        ImageCase{"ForgetIsNotServed", nullptr, request(WifiRequestTypeForget), {5, WifiStatusError}},
        ImageCase{"DeinitIsNotServed", nullptr, request(WifiRequestTypeDeinit), {6, WifiStatusError}},
        ImageCase{"TypeSeven", nullptr, request(7), {7, WifiStatusError}},
        ImageCase{"Type255", nullptr, request(255), {255, WifiStatusError}},
        ImageCase{"SecurityAboveSeven", nullptr, connect_request("home", "correct horse", 8),
                  {2, WifiStatusError}},
        ImageCase{"SecurityUnsupported", nullptr, connect_request("home", "correct horse", 7),
                  {2, WifiStatusError}}));

// Requests outside the protocol reach nothing of the network processor.
TEST(WifiRequests, RefusedRequestsCallNothingOnTheNetworkProcessor) {
  const Outcome outcome = run([] {
    start();
    const NwpSimWifiState before = nwp_sim_wifi_state();
    // Two types that are not served and two Connect requests. The name and passphrase are right
    // for "home", so the security byte is the only ground for refusing those.
    for (const std::vector<uint8_t> &bytes : {request(4), request(200), connect_request("home", "correct horse", 9),
                                              connect_request("home", "correct horse", 7)}) {
      send(bytes);
    }
    ASSERT_TRUE(wait_responses(4, 1000));
    EXPECT_EQ(nwp_sim_wifi_state().joins, before.joins);
    EXPECT_FALSE(nwp_sim_wifi_state().associated);
    sl_net_wifi_client_profile_t profile;
    // No stored profile means the refusal came before the credentials were handed to the network
    // processor, not after a join that failed.
    EXPECT_EQ(sl_net_get_profile(SL_NET_WIFI_CLIENT_INTERFACE, SL_NET_PROFILE_ID_0, &profile), SL_STATUS_NOT_FOUND);
  });
  expect_clean(outcome);
}

// An open network of the same name is there: Unsupported must not join it.
TEST(WifiRequests, UnsupportedSecurityDoesNotJoinAnOpenNetworkOfThatName) {
  const Outcome outcome = run([] {
    air().put(world::access_point("cafe", SL_WIFI_OPEN));
    start();
    send(connect_request("cafe", "whatever", WifiSecurityModeUnsupported));
    ASSERT_TRUE(wait_responses(1, 5000));
    EXPECT_EQ(responses()[0][1], WifiStatusError);
    // The error answer alone would not rule out a join begun in the background. A join takes 800
    // ms in the simulation, so 2000 ms is long enough for one to end and show up in the state.
    vTaskDelay(2000);
    EXPECT_FALSE(nwp_sim_wifi_state().associated);
    EXPECT_EQ(nwp_sim_wifi_state().joins, 0u);
    EXPECT_TRUE(published().empty());
  });
  expect_clean(outcome);
}

TEST(WifiRequests, FramesOfAnotherLengthAreDroppedWithAWarning) {
  const Outcome outcome = run([] {
    start();
    // The lengths surround the 100 bytes of a real request: empty, one byte, one less, one more,
    // and far too long. All bytes are zero, so a handler that looked at the type without the
    // length would answer as for Init.
    for (size_t length : {0u, 1u, 99u, 101u, 1019u}) {
      std::vector<uint8_t> bytes(length, 0);  // type Init
      link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { (void)engine.send(1, bytes); });
    }
    vTaskDelay(200);
    EXPECT_TRUE(responses().empty());
    send(request(WifiRequestTypeInit));  // the channel still serves
    EXPECT_TRUE(wait_responses(1, 1000));
  });
  expect_clean(outcome);
  for (const char *size : {"0", "1", "99", "101", "1019"}) {
    // The words on both sides of the number keep the sizes apart: "of 1 bytes" does not occur in
    // "of 101 bytes".
    EXPECT_NE(find(outcome.log, std::string("[W][Wifi] \033[0mDropped a request of ") + size + " bytes"),
              std::string::npos)
        << size;
  }
}

struct Network {
  std::string ssid;
  uint8_t security;
  uint8_t rssi;
};

TEST(WifiScan, IsAnsweredAtItsEndWith28OfThe30NetworksInTheRadiosOrder) {
  std::vector<Network> expected;
  const Outcome outcome = run([&] {
    air().remove("home");
    // 30 networks on channels 1, 6 and 11, the last with a security the
    // host does not know.
    for (int n = 0; n < 30; ++n) {
      NwpAccessPoint ap = world::access_point("net" + std::to_string(n), SL_WIFI_WPA2, "password" + std::to_string(n));
      ap.channel = static_cast<uint8_t>(1 + 5 * (n % 3));
      ap.rssi_dbm = -30 - n;
      // net0 and net3 are both expected as Unsupported and net6 as open. All three are on channel
      // 1 and so stay inside the 28 entries that are returned.
      if (n == 0) ap.security = static_cast<sl_wifi_security_t>(42);
      if (n == 3) ap.security = SL_WIFI_WPA2_ENTERPRISE;
      if (n == 6) ap.security = SL_WIFI_OPEN;
      air().put(ap);
    }
    // Builds the expected order channel by channel: net0, net3 to net27, then net1, net4 to net28,
    // then net2, net5 to net29. Within a channel a higher n is also a weaker signal.
    for (int channel : {1, 6, 11}) {
      for (int n = 0; n < 30; ++n) {
        if (1 + 5 * (n % 3) != channel) continue;
        const uint8_t security = n == 0 || n == 3 ? WifiSecurityModeUnsupported
                                 : n == 6         ? WifiSecurityModeOpen
                                                  : WifiSecurityModeWpa2;
        expected.push_back({"net" + std::to_string(n), security, static_cast<uint8_t>(30 + n)});
      }
    }
    // The answer holds 28 entries, so the last two of channel 11, net26 and net29, fall away.
    expected.resize(28);
    start();
    const uint64_t sent = now_ms();
    send(request(WifiRequestTypeScan));
    ASSERT_TRUE(wait_responses(1, 5000));
    EXPECT_GE(now_ms() - sent, 1200u);  // not before the scan's end
    const std::vector<uint8_t> response = responses()[0];
    ASSERT_EQ(response.size(), WIFI_RESPONSE_SIZE);
    EXPECT_EQ(response[0], WifiRequestTypeScan);
    EXPECT_EQ(response[1], WifiStatusOk);
    EXPECT_EQ(response[1012], 28);
    for (size_t n = 0; n < 28; ++n) {
      // An entry is 36 bytes: 34 for the name, one for the security and one for the signal without
      // its sign. The last, n = 27, starts at 976 and ends at 1011, directly before the count at
      // 1012.
      const uint8_t *entry = response.data() + 4 + 36 * n;
      EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry)), expected[n].ssid) << n;
      // The string above ends at the first zero, so bytes left behind it would go unnoticed
      // without this loop.
      for (size_t k = expected[n].ssid.size(); k < 34; ++k) EXPECT_EQ(entry[k], 0) << n;
      EXPECT_EQ(entry[34], expected[n].security) << n;
      EXPECT_EQ(entry[35], expected[n].rssi) << n;
    }
    EXPECT_EQ(response[1013] | response[1014] | response[1015], 0);
    // The stored records were let go.
    uint16_t count = 99;
    sl_wifi_extended_scan_result_t record;
    sl_wifi_extended_scan_result_parameters_t parameters = {};
    parameters.scan_results = &record;
    parameters.array_length = 1;
    parameters.result_count = &count;
    EXPECT_EQ(sl_wifi_get_stored_scan_results(SL_WIFI_CLIENT_INTERFACE, &parameters), SL_STATUS_OK);
    EXPECT_EQ(count, 0);
  });
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[D][Wifi] \033[0mScan"), std::string::npos);
}

TEST(WifiScan, AFailedScanIsAnsweredWithItsStatusAndNoEntries) {
  const Outcome outcome = run(
      [] {
        start();
        send(request(WifiRequestTypeScan));
        ASSERT_TRUE(wait_responses(1, 5000));
        const std::vector<uint8_t> response = responses()[0];
        EXPECT_EQ(response[0], WifiRequestTypeScan);
        EXPECT_EQ(response[1], WifiStatusScanNotPossible);
        EXPECT_TRUE(all_zero(zeros_from(response, 2)));
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::WifiScanComplete, 0x10002); }});
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mScan finished with error: 0x10002"), std::string::npos) << outcome.log;
}

// Here the scan itself ends well and only fetching its records fails, which gives WifiStatusError
// and not WifiStatusScanNotPossible.
TEST(WifiScan, AFailedRetrievalIsAnsweredWithCountZero) {
  const Outcome outcome = run(
      [] {
        start();
        send(request(WifiRequestTypeScan));
        ASSERT_TRUE(wait_responses(1, 5000));
        EXPECT_EQ(responses()[0][1], WifiStatusError);
        EXPECT_TRUE(all_zero(zeros_from(responses()[0], 2)));
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::WifiScanResults, SL_STATUS_TIMEOUT); }});
  expect_clean(outcome);
}

TEST(WifiScan, AStartThatFailsIsAnsweredAtOnce) {
  const Outcome outcome = run(
      [] {
        start();
        const uint64_t sent = now_ms();
        send(request(WifiRequestTypeScan));
        ASSERT_TRUE(wait_responses(1, 5000));
        // A scan that runs takes at least 1200 ms, so an answer below 100 ms comes from the failed
        // start and not from a completion.
        EXPECT_LT(now_ms() - sent, 100u);
        EXPECT_EQ(responses()[0][1], WifiStatusScanNotPossible);
        EXPECT_EQ(responses()[0][1012], 0);
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::WifiScan, 0x10002); }});
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to initiate scan: 10002"), std::string::npos);
}

// A start that returns success has started nothing: waiting for its end
// would leave the host without an answer.
TEST(WifiScan, AStartThatReturnsSuccessIsAnsweredAsAnError) {
  const Outcome outcome = run(
      [] {
        start();
        send(request(WifiRequestTypeScan));
        ASSERT_TRUE(wait_responses(1, 5000));
        EXPECT_EQ(responses()[0][0], WifiRequestTypeScan);
        EXPECT_EQ(responses()[0][1], WifiStatusError);
        EXPECT_EQ(responses()[0][1012], 0);
        EXPECT_FALSE(instance()->scan_in_progress);
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::WifiScan, SL_STATUS_OK); }});
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to initiate scan: 0"), std::string::npos);
}

TEST(WifiScan, ACompletionWithoutAScanSendsNothing) {
  const Outcome outcome = run([] {
    start();
    // Reports the end of a scan that no request asked for. The scan after it shows that this stray
    // event neither used up nor blocked the answer to a later request; its single entry is "home".
    nwp_sim_inject_scan_done(SL_STATUS_OK);
    vTaskDelay(100);
    EXPECT_TRUE(responses().empty());
    // A real scan after it is answered as usual.
    send(request(WifiRequestTypeScan));
    ASSERT_TRUE(wait_responses(1, 5000));
    EXPECT_EQ(responses()[0][1], WifiStatusOk);
    EXPECT_EQ(responses()[0][1012], 1);
  });
  expect_clean(outcome);
  EXPECT_NE(find(outcome.log, "[W][Wifi] \033[0mBUG: Unexpected scan response from NWP"), std::string::npos);
}

TEST(WifiScan, ASecondScanWhileOneRunsIsAnsweredByTheSdk) {
  const Outcome outcome = run([] {
    start();
    send(request(WifiRequestTypeScan));
    // 10 ms is enough for the first request to start its scan and far below the 1200 ms it lasts,
    // so the second one meets it running.
    vTaskDelay(10);
    send(request(WifiRequestTypeScan));
    ASSERT_TRUE(wait_responses(2, 5000));
    EXPECT_EQ(responses()[0][1], WifiStatusError);  // the second, at once: the SDK is busy
    // The refusal must leave the first scan's pending state alone, since the first request still
    // gets its full answer, after the second's.
    EXPECT_EQ(responses()[1][1], WifiStatusOk);
    EXPECT_EQ(responses()[1][1012], 1);
  });
  expect_clean(outcome);
}

}  // namespace
}  // namespace wifi_test
