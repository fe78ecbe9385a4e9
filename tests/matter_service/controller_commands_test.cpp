// The simulated controller's line protocol against the provisioned device,
// in process (the launcher's socket carries the same lines): each line's
// answer, and what the host sees on channel 8 meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matter_device.h"
#include "matter_srv.h"
#include "provisioned_device.h"
#include "world/controller_commands.h"
#include "world/matter_controller.h"

namespace {

using matter_device::count_of;
using matter_device::kPasscode;
using matter_device::last_byte_of;
using matter_device::open_window;
using matter_device::wait_for;

// One step of a session: the text given to the controller and the exact answer it must produce.
// TextToTlvAndBack reuses the pair for a value's text and the text that comes back after encoding.
struct Line {
  std::string line;
  std::string answer;
};

// Splits each test in two: answers() collects everything while the device runs, and expect()
// compares only after that run is over, so a wrong answer does not cut the session short.
class ControllerCommands : public matter_device::ProvisionedDevice {
 protected:
  // Runs `lines` in order on one controller; the answers in order.
  std::vector<std::string> answers(const std::vector<Line> &lines, bool open_the_window = true,
                                   const std::function<void()> &after = {}) {
    // Filled by reference from inside run(). If open_window() fails, the ASSERT leaves only the
    // lambda, so this stays empty and expect() then fails on the size.
    std::vector<std::string> got;
    run([&] {
      if (open_the_window) {
        ASSERT_NO_FATAL_FAILURE(open_window());
      }
      // One controller serves the whole table, so a fabric made by one line is still there for the
      // next. It is also still alive while `after` looks at the frames.
      world_matter::Controller controller;
      world_matter::ControllerCommands commands(controller);
      for (const Line &line : lines) got.push_back(commands.run(line.line));
      if (after) after();
    });
    return got;
  }
  static void expect(const std::vector<Line> &lines, const std::vector<std::string> &got) {
    // The loop below indexes got by positions in lines, so a size mismatch has to return here
    // first.
    ASSERT_EQ(got.size(), lines.size());
    for (size_t n = 0; n < lines.size(); ++n) EXPECT_EQ(got[n], lines[n].answer) << lines[n].line;
  }
};

TEST_F(ControllerCommands, CommissionSwitchReadWriteAndRemoveTheFabric) {
  // The lines form one session and their order matters: "on" is refused until "commission" has
  // run, and "toggle" reads back false only because "on" came just before it.
  const std::vector<Line> lines = {
      {"state", "ok not commissioned"},
      {"on", "error: status 0x7E"},  // PASE alone: no fabric, no Operate privilege
      {"remove-fabric", "error: not commissioned"},
      {"commission " + std::to_string(kPasscode), "ok commissioned, fabric index 1"},
      {"state", "ok commissioned, fabric index 1"},
      {"on", "ok"},
      {"read 1 6 0", "ok true"},
      {"toggle", "ok"},
      {"read 0x1 0x6 0x0", "ok false"},
      {"off", "ok"},
      {"write 1 6 0x4003 2", "ok"},
      {"read 1 6 0x4003", "ok 2"},
      {"write 1 6 0x4003 3", "error: status 0x87"},
      {"write 1 6 0x4003 null", "ok"},
      {"read 1 6 0x4003", "ok null"},
      {"write 0 0x28 5 \"hall light\"", "ok"},
      {"read 0 0x28 5", "ok \"hall light\""},
      {"write 1 6 0 true", "error: status 0x88"},  // OnOff is not writable
      {"read 1 6 0x4001", "ok 0"},
      {"read 1 0x1234 0", "error: status 0xC3"},
      {"read 7 6 0", "error: status 0x7F"},
      {"remove-fabric", "ok"},
      {"state", "ok not commissioned"},
  };
  // Despite its name, `on` holds the number of switch state frames of either kind; `off` holds
  // just those whose byte 2 says Off.
  size_t on = 0, off = 0;
  // Starts at a value the test does not expect, so if the wait below fails and the lambda returns
  // early, this cannot pass for the final count of 0.
  uint8_t fabrics = 0xFF;
  const auto got = answers(lines, true, [&] {
    on = count_of(MatterIntercomFrameTypeSwitchState);
    // The answer to "remove-fabric" and the host's frame travel separately. Without waiting for
    // the third update, the next line could still read the 1 sent after commissioning.
    ASSERT_TRUE(wait_for(MatterIntercomFrameTypeFabricCountUpdate, 3));
    fabrics = last_byte_of(MatterIntercomFrameTypeFabricCountUpdate);
    off = 0;
    for (const auto &f : matter_device::frames_of(services_test::received(matter_device::kChannel),
                                                   MatterIntercomFrameTypeSwitchState)) {
      if (f[2] == MatterSwitchStateOff) ++off;
    }
  });
  expect(lines, got);
  // Start-up's Off, then on, off (toggle); "off" on an off light changes nothing.
  EXPECT_EQ(on, 3u);
  EXPECT_EQ(off, 2u);
  EXPECT_EQ(fabrics, 0);  // start-up's 0, then 1, then 0 after the removal
}

TEST_F(ControllerCommands, RefusedLines) {
  // Also one session: the closing "commission" must succeed after the wrong passcode has failed,
  // so a failed PASE has to leave the window usable. `help() + 3` skips the first three characters
  // of the help text, which only the answer to "help" itself carries. The attribute 0x1FFFFFFFF
  // needs 33 bits.
  const std::vector<Line> lines = {
      {"", "error: an empty line"},
      {"commission", std::string("error: unknown command; ") + (world_matter::ControllerCommands::help() + 3)},
      {"commission 0", "error: a passcode is a number from 1 to 99999998"},
      {"commission 99999999", "error: a passcode is a number from 1 to 99999998"},
      {"commission 2020x", "error: a passcode is a number from 1 to 99999998"},
      {"commission 20202020", "error: PASE failed"},  // the wrong passcode
      {"read 1 6", std::string("error: unknown command; ") + (world_matter::ControllerCommands::help() + 3)},
      {"read 1 6 0x1FFFFFFFF", "error: usage: read EP CLUSTER ATTRIBUTE"},
      {"read 0xFFFF 6 0", "error: usage: read EP CLUSTER ATTRIBUTE"},
      {"write 1 6 0x4003 maybe", "error: a value is true, false, null, a number or \"text\""},
      {"write 1 6 0x4003 \"open", "error: a value is true, false, null, a number or \"text\""},
      {"help", world_matter::ControllerCommands::help()},
      {"commission " + std::to_string(kPasscode), "ok commissioned, fabric index 1"},
  };
  expect(lines, answers(lines));
}

TEST_F(ControllerCommands, NothingRunsBeforeTheServerHasStarted) {
  // Has to be set before answers() starts the device, because run_device() decides from it whether
  // to send the initialization frame and wait for the backend.
  boot_.send_initialization = false;
  const std::vector<Line> lines = {
      {"state", "ok server not running"},
      {"commission " + std::to_string(kPasscode), "error: the device's Matter server is not running"},
      {"on", "error: the device's Matter server is not running"},
  };
  // The window is left closed here: open_window() asserts that new pairing codes arrive, which
  // would end the run before the first line.
  expect(lines, answers(lines, false));
}

TEST(ControllerValues, TextToTlvAndBack) {
  // Numbers come back in decimal however they were written, so 0x10 returns as 16. The long ones
  // are the limits of 64 bits: 2^64 - 1 unsigned and -2^63 signed.
  static const Line kValues[] = {
      {"true", "true"},   {"false", "false"}, {"null", "null"},
      {"0", "0"},         {"0x10", "16"},     {"18446744073709551615", "18446744073709551615"},
      {"-1", "-1"},       {"-9223372036854775808", "-9223372036854775808"},
      {"\"\"", "\"\""},   {"\"a b\"", "\"a b\""},
  };
  for (const Line &v : kValues) {
    world_matter::Bytes tlv;
    ASSERT_TRUE(world_matter::encode_value(v.line, &tlv)) << v.line;
    EXPECT_EQ(world_matter::describe_value(tlv), v.answer) << v.line;
  }
  // Two of these lie exactly one step outside the 64-bit limits accepted above; a parser that
  // wrapped or clamped would let them through.
  for (const char *refused : {"", "1.5", "-", "--1", "0x", "-9223372036854775809", "18446744073709551616", "\"",
                              "True", "0b1"}) {
    world_matter::Bytes tlv;
    EXPECT_FALSE(world_matter::encode_value(refused, &tlv)) << refused;
  }
  // A structure is shown as its TLV.
  EXPECT_EQ(world_matter::describe_value({0x15, 0x24, 0x00, 0x07, 0x18}), "TLV 1524000718");
  // Empty input gives the bare prefix.
  EXPECT_EQ(world_matter::describe_value({}), "TLV ");
}

}  // namespace
