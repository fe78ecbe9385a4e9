// The host tool's ble command as a person types it, against the BLE service
// on a virtual device with a central in the air: "ble up" brings BLE up,
// "ble set" changes a value the central then reads, the central's write
// shows in "ble show", and words that do not fit are refused at once.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ble_fixture.h"
#include "host_command.h"
#include "link_fixture.h"
#include "nwp_ble_sim.h"

namespace {

using world::ble::Central;
using Bytes = std::vector<uint8_t>;

TEST(HostToolBleCommand, UpSetAndShowDoWhatAPersonAsks) {
  static std::vector<std::string> said;
  said.clear();
  const ble_test::Outcome out = ble_test::run([](ble_test::World &world) {
    host_tools::HostCommandRunner runner([](const std::string &line) { said.push_back(line); });
    size_t seen = 0;
    // The tool's loop: every engine event to the runner and the host's
    // copy of the values, then one step of each.
    auto run_until = [&](const std::function<bool()> &done) {
      return ble_test::wait_until(
          [&] {
            const auto &events = link_test::events();
            for (; seen < events.size(); ++seen) {
              host_tools::ble_host_on_event(events[seen].second);
              runner.on_event(events[seen].second);
            }
            link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
              runner.step(engine);
              host_tools::ble_host_flush(engine);
            });
            return done();
          },
          20000);
    };
    runner.add("ble up");
    ASSERT_TRUE(run_until([] { return nwp_ble_sim_state().advertising.on; }));
    runner.add("ble set battery 0 0x07");
    ASSERT_TRUE(run_until([&] { return runner.idle(); }));

    Central central(*world.air);
    ASSERT_TRUE(central.connect(12)) << ble_test::log();
    ASSERT_TRUE(run_until([&] { return central.connected(); })) << ble_test::log();
    central.exchange_mtu();
    central.discover();
    central.pair();
    ASSERT_TRUE(run_until([&] { return !central.busy() && central.encrypted(); }));
    central.read(central.characteristic({0x19, 0x2A})->value_handle);
    ASSERT_TRUE(run_until([&] { return !central.busy(); }));
    EXPECT_EQ(central.last().value, Bytes({0x07}));

    const Bytes rx = {0x9E, 0xCA, 0xDC, 0x24, 0x0E, 0xE5, 0xA9, 0xE0, 0x93, 0xF3, 0xA3, 0xB5, 0x02, 0x00, 0x40, 0x6E};
    central.write(central.characteristic(rx)->value_handle, Bytes{'h', 'i'});
    ASSERT_TRUE(run_until([&] { return !central.busy(); }));
    runner.add("ble show");
    ASSERT_TRUE(run_until([&] { return runner.idle(); }));
  });
  EXPECT_FALSE(out.link.result.halted) << out.link.result.halt_reason;
  std::string text;
  for (const std::string &line : said) text += line + "\n";
  EXPECT_NE(text.find("ble: sent up"), std::string::npos) << text;
  EXPECT_NE(text.find("ble: sent set"), std::string::npos) << text;
  EXPECT_NE(text.find("ble: status Connected"), std::string::npos) << text;
  EXPECT_NE(text.find("Battery Level = 07"), std::string::npos) << text;
  EXPECT_NE(text.find("Uart Rx = \"hi\""), std::string::npos) << text;
}

TEST(HostToolBleCommand, WordsThatDoNotFitAreRefusedAtOnce) {
  struct Case {
    const char *line;
    const char *said;
  };
  const Case cases[] = {
      {"ble", "up | show | enable | disable | status | forget | rename NAME | set SERVICE INDEX VALUE"},
      {"ble frob", "up | show | enable | disable | status | forget | rename NAME | set SERVICE INDEX VALUE"},
      {"ble set lamp 0 1", "set battery|info|nordic|hm10 INDEX VALUE"},
      {"ble set battery x 1", "set battery|info|nordic|hm10 INDEX VALUE"},
      {"ble set battery 9 1", "no such characteristic, or a value it cannot hold"},
  };
  for (const Case &c : cases) {
    std::vector<std::string> said;
    host_tools::HostCommandRunner runner([&](const std::string &line) { said.push_back(line); });
    runner.add(c.line);
    ASSERT_EQ(said.size(), 1u) << c.line;
    EXPECT_NE(said[0].find(c.said), std::string::npos) << c.line << ": " << said[0];
    EXPECT_TRUE(runner.idle()) << c.line;
  }
}

}  // namespace
