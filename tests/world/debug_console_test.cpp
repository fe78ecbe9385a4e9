// The debug console hears the ULP UART as a terminal at 230400 baud does:
// a port programmed to another rate shows garbage.
#include "world/debug_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "hal_fixture.h"
#include "vuno_hal/serial.h"

namespace {

// Sends one line through the HAL's serial driver at the case's baud rate while the console listens
// on the simulated chip's UART line and writes what it hears to a file. After the run the console
// is closed and the file is searched for the text, which may appear only when the two rates are
// close enough.
constexpr char kLine[] = "Startup complete\r\n";

struct ConsoleCase {
  const char *name;
  uint32_t device_baud;
  bool readable;
};

class DebugConsoleRate : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(DebugConsoleRate, ShowsTheTextOnlyAtItsRate) {
  const std::string path = ::testing::TempDir() + "debug_console_" + std::to_string(getpid()) + ".txt";
  // Static, as is `baud`, so that the lambda given to run() can use them without a capture.
  static world::DebugConsole console;
  static uint32_t baud;
  // Assigned apart from the declaration: a static's initialiser runs once, so the later cases
  // would keep the first case's rate.
  baud = GetParam().device_baud;
  std::string error;
  ASSERT_TRUE(console.open(world::DebugConsole::Kind::File, path, &error)) << error;
  auto out = hal_test::run([] {
    console.attach(hal_test::chip().uart_line(vchip::siwx917::Chip::kUlpUart));
    VunoHalSerialHandle handle = {VunoHalSerialIdUlpuart, false};
    vuno_hal_serial_init(&handle, baud);
    vuno_hal_serial_tx(&handle, reinterpret_cast<const uint8_t *>(kLine), std::strlen(kLine), 100);
    // Lets the last bytes leave the port before the run ends.
    vuno_hal_serial_tx_wait_complete(&handle, 100);
  });
  console.close();
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  if (GetParam().readable) {
    EXPECT_NE(text.str().find(kLine), std::string::npos) << text.str();
  } else {
    EXPECT_EQ(text.str().find("Startup"), std::string::npos) << text.str();
    EXPECT_FALSE(text.str().empty());  // garbage, not silence
  }
}

// 236000 is about 2.4 % above 230400 and must still be readable; half and twice the rate must not.
INSTANTIATE_TEST_SUITE_P(Rates, DebugConsoleRate,
                         ::testing::Values(ConsoleCase{"AtTheConsolesRate", 230400, true},
                                           ConsoleCase{"WithinTolerance", 236000, true},
                                           ConsoleCase{"HalfTheRate", 115200, false},
                                           ConsoleCase{"TwiceTheRate", 460800, false}),
                         [](const ::testing::TestParamInfo<ConsoleCase> &info) { return info.param.name; });

}  // namespace
