// The host tool's matter commands as a person types them, against the
// provisioned device's Matter service: commission shows the device's
// pairing codes as text and as a QR code that zbarimg reads back to the
// device's own "MT:" payload; the other commands send their frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "host_command.h"
#include "matter_device.h"
#include "matter_srv.h"
#include "provisioned_device.h"
#include "qr_reader.h"
#include "task.h"

namespace {

using matter_device::frames_of;
using matter_device::kChannel;

// Runs `line` to its end on the running device; what the tool said.
std::vector<std::string> run_command(const std::string &line) {
  // Called from inside a running device's body. Each call has its own runner and its own list, so
  // the result holds the output of this line alone.
  std::vector<std::string> said;
  host_tools::HostCommandRunner runner([&said](const std::string &text) { said.push_back(text); });
  runner.add(line);
  for (int round = 0; round < 5000 && !runner.idle(); ++round) {
    services_test::pump(
        [&](host_intercom::Engine &, const host_intercom::Event &event, host_intercom::Time) {
          runner.on_event(event);
          return false;
        },
        0);
    services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { runner.step(engine); });
    vTaskDelay(1);
  }
  // An EXPECT, because googletest's ASSERT macros return without a value and cannot stand in a
  // function that returns one.
  EXPECT_TRUE(runner.idle()) << line;
  return said;
}

// Reads up to the first zero byte, so `at` must lie inside the frame and a terminator must follow
// it there.
std::string text_at(const services_test::Bytes &frame, size_t at) {
  return std::string(reinterpret_cast<const char *>(&frame[at]));
}

using HostToolMatter = matter_device::ProvisionedDevice;

TEST_F(HostToolMatter, CommissionShowsTheDevicesCodesAsTextAndAsAQrCode) {
  std::vector<std::string> said;
  services_test::Bytes codes;
  auto out = matter_device::run_device(
      [&] {
        said = run_command("matter commission");
        const auto frames = frames_of(services_test::received(kChannel), MatterIntercomFrameTypePairingCodes);
        ASSERT_EQ(frames.size(), 1u);
        codes = frames[0];
      },
      boot_);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  // A failed ASSERT in the body above leaves only that lambda, so codes can still be empty here;
  // this check keeps text_at from indexing into an empty frame.
  ASSERT_FALSE(codes.empty());
  // The QR text starts at byte 3 and the manual code at byte 259, which leaves 256 bytes for the
  // QR text and its terminator.
  const std::string qr = text_at(codes, 3), manual = text_at(codes, 259);
  ASSERT_EQ(qr.rfind("MT:", 0), 0u) << qr;
  ASSERT_GE(said.size(), 3u);
  EXPECT_EQ(said[0], "matter: manual pairing code " + manual);
  EXPECT_EQ(said[1], "matter: QR code " + qr);
  std::string drawing;
  // The drawing starts after the two text lines. Each row gets its newline back, because
  // modules_of_drawing expects rows that end in one.
  for (size_t n = 2; n < said.size(); ++n) drawing += said[n] + "\n";
  // Compared with the text from the device's own frame, so the drawing is not merely checked
  // against what the tool printed.
  EXPECT_EQ(qr_reader::decode(qr_reader::modules_of_drawing(drawing)), qr);
}

TEST_F(HostToolMatter, InitStartsTheDevicesMatter) {
  // Keeps the boot from sending the initialization, so that the command typed below is what brings
  // the backend to ready.
  boot_.send_initialization = false;
  std::vector<std::string> said;
  bool ready = false;
  auto out = matter_device::run_device(
      [&] {
        said = run_command("matter init");
        ready = matter_device::wait_for(MatterIntercomFrameTypeBackendReady, 1);
      },
      boot_);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(said, std::vector<std::string>{"matter: sent init"});
  EXPECT_TRUE(ready);
}

TEST_F(HostToolMatter, EachCommandSendsItsFrame) {
  struct Case {
    const char *line;
    uint8_t type, byte2;
  };
  static const Case kCases[] = {
      {"matter switch on", MatterIntercomFrameTypeSwitchState, MatterSwitchStateOn},
      {"matter switch off", MatterIntercomFrameTypeSwitchState, MatterSwitchStateOff},
      {"matter startup toggle", MatterIntercomFrameTypeSwitchStartupMode, 2},
      {"matter startup last", MatterIntercomFrameTypeSwitchStartupMode, 3},
  };
  std::vector<std::vector<std::string>> said;
  std::vector<uint8_t> echoed;
  auto out = matter_device::run_device(
      [&] {
        // The lines run one after another on the same device, so the state left by "switch on" is
        // what "switch off" changes.
        for (const Case &c : kCases) said.push_back(run_command(c.line));
        // The device echoes the light the host switched: on, then off.
        ASSERT_TRUE(matter_device::wait_for(MatterIntercomFrameTypeSwitchState, 3));
        for (const auto &f : frames_of(services_test::received(kChannel), MatterIntercomFrameTypeSwitchState)) {
          echoed.push_back(f[2]);
        }
      },
      boot_);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(said.size(), std::size(kCases));
  for (size_t n = 0; n < std::size(kCases); ++n) {
    // Adding 7 skips "matter ", so "matter switch on" must be answered with "matter: sent switch
    // on".
    EXPECT_EQ(said[n], std::vector<std::string>{"matter: sent " + std::string(kCases[n].line + 7)});
  }
  EXPECT_EQ(echoed, (std::vector<uint8_t>{MatterSwitchStateOff, MatterSwitchStateOn, MatterSwitchStateOff}));
}

TEST(HostToolMatterWords, MalformedLinesAreRefusedWithTheUsage) {
  // No device runs here, so add() alone must refuse each line and leave the runner idle. Only the
  // "matter: " prefix of the single answer is checked, not its wording.
  for (const char *line : {"matter", "matter switch", "matter switch dim", "matter startup sometimes",
                           "matter commission now", "matter reset all", "matter init a b",
                           "matter init /nonexistent/declaration.der"}) {
    std::vector<std::string> said;
    host_tools::HostCommandRunner runner([&said](const std::string &text) { said.push_back(text); });
    runner.add(line);
    EXPECT_TRUE(runner.idle()) << line;
    ASSERT_EQ(said.size(), 1u) << line;
    EXPECT_EQ(said[0].rfind("matter: ", 0), 0u) << said[0];
  }
}

}  // namespace
