// The station state as the module-state events move it: a table of (state,
// event, reason) with the new state, what is published on "wifi", the log
// line, the backend information the host gets and the info timer; the
// bring-up tries; the 15 s cadence in virtual time.
#include <gtest/gtest.h>

#include <cstring>

#include "vuno/log.h"
#include "wifi_fixture.h"

namespace wifi_test {
namespace {

using link_test::Outcome;

constexpr uint8_t kHomeBssid[6] = {0x02, 0xA1, 0, 0, 0, 1};

struct BackendInfo {
  uint8_t status;
  uint8_t state;
  bool access_point;  // the access point's fields are filled
};

// Decodes a backend report: status at 1, state at 4, the access point's fields from 5 to 17. The
// fields must be either all there or all zero; a mixture fails the expectation, so the caller
// needs just one flag. The response must be whole: the size check is not fatal, as ASSERT_ cannot
// be used in a function that returns a value.
BackendInfo backend_info(const std::vector<uint8_t> &response) {
  EXPECT_EQ(response.size(), WIFI_RESPONSE_SIZE);
  EXPECT_EQ(response[0], WifiRequestTypeBackendInfo);
  int32_t rssi;
  std::memcpy(&rssi, response.data() + 12, 4);
  const bool filled = std::memcmp(response.data() + 5, kHomeBssid, 6) == 0 && rssi == -45 && response[16] == 6 &&
                      response[17] == 0;
  bool empty = response[11] == 0;
  for (size_t n = 5; n < 18; ++n) empty = empty && response[n] == 0;
  EXPECT_TRUE(filled || empty);
  return {response[1], response[4], filled};
}

enum class From { Disconnected, Connected, Reconnecting };

struct StateCase {
  const char *name;
  From from;
  // Only the high nibble selects the event: 0x8F does the same as 0x80.
  uint8_t state_code;
  // The top bit is not part of the reason: 0x81 acts as 1, and 0xFF is logged as 0x7F.
  uint8_t reason_code;
  WifiBackendState to;
  std::vector<WifiBackendState> published;  // by the event
  const char *log;                          // a line the event logs; null: none of the watched ones
  bool reported;                            // a backend information follows at once
  bool timer;                               // and again 15 s later
};

void PrintTo(const StateCase &c, std::ostream *out) { *out << c.name; }

// The lines any row might log; a row's own line must be there, the others
// must not appear after the event.
const char *const kWatched[] = {
    "Association while disconnected",
    "No response from AP, current state: ",
    "AP credentials were changed, disconnecting",
    "AP not found, current state: ",
    "Deassociation by user request while disconnected",
    "BUG: Unhandled reason code",
};

class WifiStationState : public ::testing::TestWithParam<StateCase> {};

TEST_P(WifiStationState, FollowsTheModuleStateEvents) {
  const StateCase &c = GetParam();
  const Outcome outcome = run([&] {
    start();
    if (c.from != From::Disconnected) connect_home();
    if (c.from == From::Reconnecting) {
      nwp_sim_inject_module_state(0x90, 1);
      ASSERT_TRUE(wait_until([] { return instance()->state == WifiBackendStateReconnecting; }, 1000));
      // The report of this first event has to be in before the counts below are taken, or it would
      // pass for that of the event under test. The Connect answer, the association's report and
      // this one make three.
      ASSERT_TRUE(wait_responses(3, 1000));
    }
    const size_t published_before = published().size();
    const size_t responses_before = responses().size();
    vTaskDelay(1);
    // The event, recorded in the log by a marker line first.
    VUNO_LOG_I("Test", "event");
    nwp_sim_inject_module_state(c.state_code, c.reason_code);
    // Returns at once when the state is not to change, so the pause after it gives the event its
    // time to be handled.
    ASSERT_TRUE(wait_until([&] { return instance()->state == c.to; }, 10000));
    // The longer pause still fits the timer check: 6000 + 15200 = 21200 ms after the event lies
    // past a report at 15 s and before one at 30 s, as do the usual 100 + 15200 ms.
    vTaskDelay(c.from == From::Reconnecting && c.to == WifiBackendStateConnected ? 6000 : 100);
    // Compares the whole list since the event, so an extra publication fails as well as a missing
    // one; {} demands none.
    EXPECT_EQ(std::vector<WifiBackendState>(published().begin() + published_before, published().end()), c.published);
    const std::vector<std::vector<uint8_t>> all = responses();
    ASSERT_EQ(all.size(), responses_before + (c.reported ? 1 : 0));
    if (c.reported) {
      const BackendInfo info = backend_info(all.back());
      EXPECT_EQ(info.status, WifiStatusOk);
      EXPECT_EQ(info.state, c.to);
      EXPECT_EQ(info.access_point, c.to == WifiBackendStateConnected);
    }
    // The timer: another report 15 s after the event, or none at all.
    vTaskDelay(15200);
    // With OtherStateCode this report comes from the timer that the association started, which
    // that event leaves running.
    EXPECT_EQ(responses().size(), all.size() + (c.timer ? 1 : 0));
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  const size_t event = find(outcome.log, "[I][Test] \033[0mevent");
  ASSERT_NE(event, std::string::npos);
  // Cuts off what the set-up logged: a row that starts in Reconnecting has already logged "No
  // response from AP" on its way there.
  const std::string after = outcome.log.substr(event);
  for (const char *line : kWatched) {
    // rfind with position 0 tests for a prefix. "AP not found, current state: 1" makes the watched
    // "AP not found, current state: " the row's own line; with a null log every watched line has
    // to be absent. The number at the end is compared only in the last check.
    const bool own = c.log != nullptr && std::string(c.log).rfind(line, 0) == 0;
    EXPECT_EQ(after.find(line) != std::string::npos, own) << line;
  }
  if (c.log != nullptr) {
    EXPECT_NE(after.find(c.log), std::string::npos) << c.log;
  }
}

using S = WifiBackendState;
constexpr S D = WifiBackendStateDisconnected;
constexpr S C = WifiBackendStateConnected;
constexpr S R = WifiBackendStateReconnecting;

// The pattern of the rows: 0x80 reports and keeps the timer going in all three states; 0x90
// reports too but ends the timer, even where the station stays Connected; 0x50 does neither.
// Reasons 1 and 16 count as no response, 2 and 8 as failed authentication. Reasons 2 and 3 end a
// reconnection but leave an existing connection alone. The state in a message is the one after the
// move: NotFoundWhileReconnecting prints 0, not 2.
INSTANTIATE_TEST_SUITE_P(
    Events, WifiStationState,
    ::testing::Values(
        StateCase{"AssociatedWhileConnected", From::Connected, 0x80, 0, C, {}, nullptr, true, true},
        StateCase{"AssociatedWhileDisconnected", From::Disconnected, 0x80, 0, D, {},
                  "Association while disconnected", true, true},
        StateCase{"AssociatedWhileReconnecting", From::Reconnecting, 0x80, 0, C, {C}, nullptr, true, true},
        StateCase{"AssociatedLowNibbleIgnored", From::Connected, 0x8F, 0, C, {}, nullptr, true, true},
        StateCase{"NoResponseWhileConnected", From::Connected, 0x90, 1, R, {R},
                  "No response from AP, current state: 2", true, false},
        StateCase{"NoResponse16WhileConnected", From::Connected, 0x90, 16, R, {R},
                  "No response from AP, current state: 2", true, false},
        StateCase{"NoResponseWithTopBit", From::Connected, 0x90, 0x81, R, {R},
                  "No response from AP, current state: 2", true, false},
        StateCase{"NoResponseWhileReconnecting", From::Reconnecting, 0x90, 1, R, {},
                  "No response from AP, current state: 2", true, false},
        StateCase{"NoResponseWhileDisconnected", From::Disconnected, 0x90, 1, D, {},
                  "No response from AP, current state: 0", true, false},
        StateCase{"AuthenticationWhileConnected", From::Connected, 0x90, 2, C, {}, nullptr, true, false},
        StateCase{"AuthenticationWhileReconnecting", From::Reconnecting, 0x90, 2, D, {D},
                  "AP credentials were changed, disconnecting", true, false},
        StateCase{"Authentication8WhileReconnecting", From::Reconnecting, 0x90, 8, D, {D},
                  "AP credentials were changed, disconnecting", true, false},
        StateCase{"NotFoundWhileReconnecting", From::Reconnecting, 0x90, 3, D, {D},
                  "AP not found, current state: 0", true, false},
        StateCase{"NotFoundWhileConnected", From::Connected, 0x90, 3, C, {}, "AP not found, current state: 1", true,
                  false},
        StateCase{"UserDeassociationWhileConnected", From::Connected, 0x90, 6, C, {},
                  "Deassociation by user request while disconnected", true, false},
        StateCase{"UserDeassociationWhileDisconnected", From::Disconnected, 0x90, 6, D, {}, nullptr, true, false},
        StateCase{"Reason0", From::Connected, 0x90, 0, C, {}, "BUG: Unhandled reason code 0x0, please report", true,
                  false},
        StateCase{"Reason5", From::Disconnected, 0x90, 5, D, {}, "BUG: Unhandled reason code 0x5, please report",
                  true, false},
        StateCase{"Reason17", From::Reconnecting, 0x90, 17, R, {}, "BUG: Unhandled reason code 0x11, please report",
                  true, false},
        StateCase{"Reason127", From::Connected, 0x90, 0xFF, C, {}, "BUG: Unhandled reason code 0x7F, please report",
                  true, false},
        StateCase{"OtherStateCode", From::Connected, 0x50, 3, C, {}, nullptr, false, true}));

TEST(WifiStation, ThreeFailedBringUpTriesLeaveTheStateUnchanged) {
  const Outcome outcome = run([] {
    start();
    const uint64_t sent = now_ms();
    send(connect_request("away", "correct horse", WifiSecurityModeWpa2));
    ASSERT_TRUE(wait_responses(1, 20000));
    // Three joins of 800 ms, each followed by a pause of 250 ms.
    // (and the request's and the answer's frames on the link)
    EXPECT_NEAR(static_cast<double>(now_ms() - sent), 3 * (800 + 250), 20);
    EXPECT_EQ(responses()[0][1], WifiStatusAccessPointNotFound);
    EXPECT_EQ(nwp_sim_wifi_state().joins, 3u);
    EXPECT_EQ(instance()->state, WifiBackendStateDisconnected);
    EXPECT_TRUE(published().empty());
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to bring Wifi interface UP: 10003"), std::string::npos);
}

TEST(WifiStation, TheSecondTryCanSucceed) {
  const Outcome outcome = run(
      [] {
        start();
        const uint64_t sent = now_ms();
        connect_home();
        // A refused try and its pause before the join of 800 ms.
        EXPECT_GE(now_ms() - sent, 250u + 800u);
        // The one injected fault refuses the first try, which does not count as a join; the one
        // counted is the second, which succeeds.
        EXPECT_EQ(nwp_sim_wifi_state().joins, 1u);
        EXPECT_EQ(published(), std::vector<WifiBackendState>{WifiBackendStateConnected});
      },
      {.before = [] { nwp_sim_inject_fault(NwpCommand::WifiJoin, SL_STATUS_TIMEOUT); }});
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  EXPECT_EQ(find(outcome.log, "Failed to bring Wifi interface UP"), std::string::npos);
}

TEST(WifiStation, BackendInformationComesAtTheAssociationAndEvery15Seconds) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    const uint64_t associated = now_ms();
    // Five answers: index 0 is for Connect, 1 is the association's report, and 2 to 4 come from
    // the timer at 15, 30 and 45 s. That is why the loop starts at 1 and the elapsed time is three
    // periods.
    ASSERT_TRUE(wait_responses(5, 50000));
    const std::vector<std::vector<uint8_t>> all = responses();
    for (size_t n = 1; n < 5; ++n) {
      const BackendInfo info = backend_info(all[n]);
      EXPECT_EQ(info.state, WifiBackendStateConnected);
      EXPECT_TRUE(info.access_point);
    }
    EXPECT_NEAR(static_cast<double>(now_ms() - associated), 3 * 15000, 5);
    // A disconnect stops them after one last report.
    send(request(WifiRequestTypeDisconnect));
    ASSERT_TRUE(wait_responses(7, 1000));
    EXPECT_EQ(responses()[5][0], WifiRequestTypeDisconnect);
    EXPECT_EQ(backend_info(responses()[6]).state, WifiBackendStateDisconnected);
    // Longer than two periods, so a timer that was still running would have added two reports.
    vTaskDelay(31000);
    EXPECT_EQ(responses().size(), 7u);
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

TEST(WifiStation, AFailedInformationCallIsReportedWithItsStatus) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    // Set only after connect_home(), because the report at the association asks for the signal too
    // and would use up the fault. The injected association then causes a new report.
    nwp_sim_inject_fault(NwpCommand::WifiSignalStrength, 0x10003);
    nwp_sim_inject_module_state(0x80, 0);
    ASSERT_TRUE(wait_responses(3, 1000));
    const BackendInfo info = backend_info(responses()[2]);
    EXPECT_EQ(info.status, WifiStatusAccessPointNotFound);
    EXPECT_FALSE(info.access_point);
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  EXPECT_NE(find(outcome.log, "[E][Wifi] \033[0mFailed to get RSSI: 10003"), std::string::npos);
}

TEST(WifiStation, AVanishedAccessPointEndsDisconnected) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    air().remove("home");
    ASSERT_TRUE(wait_until([] { return published().size() == 3; }, 20000));
    EXPECT_EQ(published(), (std::vector<WifiBackendState>{C, R, D}));
    vTaskDelay(10);  // the line after the change
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  const size_t lost = find(outcome.log, "No response from AP, current state: 2");
  EXPECT_NE(lost, std::string::npos);
  EXPECT_NE(find(outcome.log, "AP not found, current state: 0", lost), std::string::npos);
}

TEST(WifiStation, ChangedCredentialsDisconnect) {
  const Outcome outcome = run([] {
    start();
    connect_home();
    // The access point no longer accepts the passphrase the station joined with. The link is lost
    // first and the rejoin then fails in authentication, hence R before D.
    air().change("home", [](NwpAccessPoint &ap) { ap.passphrase = "battery staple"; });
    ASSERT_TRUE(wait_until([] { return published().size() == 3; }, 20000));
    EXPECT_EQ(published(), (std::vector<WifiBackendState>{C, R, D}));
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
  EXPECT_NE(find(outcome.log, "[W][Wifi] \033[0mAP credentials were changed, disconnecting"), std::string::npos);
}

TEST(WifiStation, TheLongestFieldsReachTheNetworkProcessorAsTheyShould) {
  // The request's fields are 34 and 64 bytes wide and both are filled, without a terminating zero.
  // The passphrase ends at byte 98 and the security follows at 99, so reading it as a C string
  // would run on into that byte. The access point's name has only 32 characters, the longest that
  // 802.11 allows: Connect succeeds only if the name is cut to them.
  const std::string name34(34, 'n');
  const std::string phrase64(64, 'p');
  const Outcome outcome = run([&] {
    air().put(world::access_point(std::string(32, 'n'), SL_WIFI_WPA2, phrase64));
    start();
    send(connect_request(name34, phrase64, WifiSecurityModeWpa2));
    ASSERT_TRUE(wait_responses(1, 10000));
    EXPECT_EQ(responses()[0][1], WifiStatusOk);
  });
  EXPECT_FALSE(outcome.result.halted) << outcome.result.halt_reason;
}

}  // namespace
}  // namespace wifi_test
