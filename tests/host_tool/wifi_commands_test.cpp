// The host tool's wifi commands as a person types them, against the Wi-Fi
// service on a virtual device with an air of two access points: each
// request's answer is one line, the state is the last backend information,
// and words that do not fit are refused at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host_command.h"
#include "link_fixture.h"
#include "wifi_fixture.h"

namespace {

std::string all(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

TEST(HostToolWifiCommands, InitScanJoinStateAndLeaveDoWhatAPersonAsks) {
  // The body captures nothing, so what the runner says goes to a static that the checks after the
  // run can still read. A static outlasts the test, hence the clear.
  static std::vector<std::string> said;
  said.clear();
  const link_test::Outcome out = wifi_test::run([] {
    wifi_test::air().put(world::access_point("lab", SL_WIFI_WPA2, "lab-pass-1"));
    wifi_test::start();
    host_tools::HostCommandRunner runner([](const std::string &line) { said.push_back(line); });
    // Index of the next host event to hand over. It lives outside run_until, so a second wait goes
    // on where the first stopped and no event is handed over twice.
    size_t seen = 0;
    auto run_until = [&](const std::function<bool()> &done) {
      return wifi_test::wait_until(
          [&] {
            const auto &events = link_test::events();
            for (; seen < events.size(); ++seen) {
              host_tools::wifi_host().on_event(events[seen].second);
              runner.on_event(events[seen].second);
            }
            // The step comes after the new events and goes through act(), which carries the
            // engine's output to the line. done() is asked last, so a step that ends the last
            // request is seen in the same turn.
            link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { runner.step(engine); });
            return done();
          },
          60000);
    };
    // All four are queued before the first step, and their answers are expected in this order. The
    // wrong passphrase comes first, so the second join also shows that a failed one does not spoil
    // the next.
    for (const char *line : {"wifi init", "wifi scan", "wifi join lab wrong-pass", "wifi join lab lab-pass-1"}) {
      runner.add(line);
    }
    EXPECT_TRUE(run_until([&] { return runner.idle(); }));
    // The association's backend information follows the join's answer.
    EXPECT_TRUE(run_until([] {
      const auto &last = host_tools::wifi_host().last_state();
      return last && last->info.state == static_cast<uint8_t>(host_intercom::wifi::LinkState::Connected);
    }));
    // Queued only once Connected has been seen: asked earlier, the state would be answered from
    // older backend information.
    runner.add("wifi state");
    runner.add("wifi leave");
    EXPECT_TRUE(run_until([&] { return runner.idle(); }));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  const std::vector<std::string> expected = {
      "wifi init: ok, mac 02:17:91:7A:00:01",
      "wifi scan: ok, 2 networks: \"home\" wpa2 -45 dBm, \"lab\" wpa2 -45 dBm",
      "wifi connect: authentication failed",
      "wifi connect: ok",
      "wifi state: connected, 02:A1:00:00:00:02 channel 6, -45 dBm",
      "wifi disconnect: ok",
  };
  EXPECT_EQ(said, expected) << all(said);
}

struct RefusedCase {
  const char *name;
  const char *line;
  const char *said;
};

class HostToolWifiRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(HostToolWifiRefused, AtOnceWithTheUsage) {
  // There is no link or engine here and step() is never called, so the refusal has to come from
  // within add().
  std::vector<std::string> said;
  host_tools::HostCommandRunner runner([&](const std::string &line) { said.push_back(line); });
  runner.add(GetParam().line);
  EXPECT_TRUE(runner.idle());
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], GetParam().said);
}

constexpr char kUsage[] = "wifi: usage: wifi init | scan | join SSID [PASSPHRASE [SECURITY]] | leave | state | tap NAME";

// Only the last case has a message of its own, naming the word it refuses. The case names become
// parts of test names, so they keep to letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostToolWifiRefused,
    ::testing::Values(RefusedCase{"NoVerb", "wifi", kUsage}, RefusedCase{"UnknownVerb", "wifi connect lab", kUsage},
                      RefusedCase{"JoinWithoutName", "wifi join", kUsage},
                      RefusedCase{"JoinWithTooManyWords", "wifi join a b wpa2 d", kUsage},
                      RefusedCase{"ScanWithWords", "wifi scan now", kUsage},
                      RefusedCase{"TapWithoutName", "wifi tap", kUsage},
                      RefusedCase{"UnknownSecurity", "wifi join lab pass wpa9", "wifi: unknown security wpa9"}),
    [](const ::testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

}  // namespace
