// The launcher's command line: numbers are decimal only, and what each
// malformed value is refused with.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "options.h"

namespace {

// Hands argument lists straight to launcher::parse(), without starting the launcher, and checks
// its verdict, the fields it filled in and the error text. Tables of cases cover the numbers and
// the tap interfaces, and single tests cover the options that take a path. The expected values in
// a case matter only when it is to be accepted; a refused case is judged by its message.
struct NumberCase {
  const char *name;
  std::vector<std::string> args;
  bool accepted;
  uint64_t run_for_ms;
  uint64_t seed;
};
void PrintTo(const NumberCase &c, std::ostream *os) { *os << c.name; }

class LauncherNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LauncherNumbers, AreDecimalOnly) {
  const NumberCase c = GetParam();
  launcher::Options options;
  std::string error;
  EXPECT_EQ(launcher::parse(c.args, &options, &error), c.accepted) << error;
  if (!c.accepted) {
    // Holds for range errors too: a run time of 0 or one that is too long must also be refused
    // with a message that says "decimal".
    EXPECT_NE(error.find("decimal"), std::string::npos) << error;
    return;
  }
  EXPECT_EQ(options.run_for_ms, c.run_for_ms);
  EXPECT_EQ(options.seed, c.seed);
}

// An accepted case also pins the default of the option it leaves out: a run time of 0, which may
// not be given by hand, and a seed of 1. "010" is 10, not octal 8. " -1" and "+1" are forms that
// strtoull() would take. 18446744073709551615 is the largest 64-bit value, and 18446744073710 ms,
// turned into nanoseconds, is just past it.
INSTANTIATE_TEST_SUITE_P(
    Values, LauncherNumbers,
    ::testing::Values(
        NumberCase{"LeadingZeroIsStillDecimal", {"--run-for", "010"}, true, 10, 1},
        NumberCase{"SeedZero", {"--seed", "0"}, true, 0, 0},
        NumberCase{"LargestSeed", {"--seed", "18446744073709551615"}, true, 0, UINT64_MAX},
        NumberCase{"SeedPastTheLargest", {"--seed", "18446744073709551616"}, false, 0, 0},
        NumberCase{"HexPrefix", {"--run-for", "0x10"}, false, 0, 0},
        NumberCase{"SpaceThenMinus", {"--seed", " -1"}, false, 0, 0},
        NumberCase{"Minus", {"--seed", "-1"}, false, 0, 0},
        NumberCase{"Plus", {"--seed", "+1"}, false, 0, 0},
        NumberCase{"TrailingSpace", {"--run-for", "5 "}, false, 0, 0},
        NumberCase{"Exponent", {"--run-for", "1e3"}, false, 0, 0},
        NumberCase{"Empty", {"--seed", ""}, false, 0, 0},
        NumberCase{"RunForZero", {"--run-for", "0"}, false, 0, 0},
        NumberCase{"RunForPastTheClock", {"--run-for", "18446744073710"}, false, 0, 0}),
    [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

TEST(LauncherOptions, AnEmptyTracePathIsRefused) {
  launcher::Options options;
  std::string error;
  EXPECT_FALSE(launcher::parse({"--trace", ""}, &options, &error));
  EXPECT_EQ(error, "--trace takes a path");
}

TEST(LauncherOptions, TheMatterControllerTakesASocketPath) {
  launcher::Options options;
  std::string error;
  EXPECT_TRUE(launcher::parse({"--matter-controller", "/tmp/ctl.sock"}, &options, &error)) << error;
  EXPECT_EQ(options.matter_controller_path, "/tmp/ctl.sock");
  launcher::Options none;
  EXPECT_TRUE(launcher::parse({}, &none, &error));
  EXPECT_EQ(none.matter_controller_path, "");
  // An empty value and a missing one are told apart by their messages: the first "takes a path",
  // the second "needs a value".
  EXPECT_FALSE(launcher::parse({"--matter-controller", ""}, &options, &error));
  EXPECT_EQ(error, "--matter-controller takes a path");
  EXPECT_FALSE(launcher::parse({"--matter-controller"}, &options, &error));
  EXPECT_EQ(error, "--matter-controller needs a value");
}

}  // namespace

// `air_tap` and `host_tap` are the names expected after an accepted parse; where `accepted` is
// false they are not looked at.
struct TapCase {
  const char *name;
  std::vector<std::string> args;
  bool accepted;
  const char *air_tap;
  const char *host_tap;
};

class LauncherTaps : public ::testing::TestWithParam<TapCase> {};

TEST_P(LauncherTaps, TakeALinuxInterfaceNameAndTheHostTapNeedsTheHostModel) {
  const TapCase &c = GetParam();
  launcher::Options options;
  std::string error;
  EXPECT_EQ(launcher::parse(c.args, &options, &error), c.accepted) << error;
  if (c.accepted) {
    EXPECT_EQ(options.air_tap, c.air_tap);
    EXPECT_EQ(options.host_tap, c.host_tap);
  } else {
    // The wording is left open here; a refusal just has to give some message.
    EXPECT_FALSE(error.empty());
  }
}

// Linux keeps an interface name in 16 bytes with its closing null, so 15 characters pass and 16 do
// not. --host stands before --host-tap in one refused case and after it in the other, so the check
// may not depend on their order. The air tap has no such tie to the host model and is accepted
// with "none".
INSTANTIATE_TEST_SUITE_P(
    Cases, LauncherTaps,
    ::testing::Values(TapCase{"Neither", {}, true, "", ""},
                      TapCase{"Both", {"--air-tap", "vuno-air0", "--host-tap", "vuno-host0"}, true, "vuno-air0",
                              "vuno-host0"},
                      TapCase{"FifteenCharacters", {"--air-tap", "abcdefghijklmno"}, true, "abcdefghijklmno", ""},
                      TapCase{"SixteenCharacters", {"--air-tap", "abcdefghijklmnop"}, false, "", ""},
                      TapCase{"Empty", {"--host-tap", ""}, false, "", ""},
                      TapCase{"Slash", {"--air-tap", "a/b"}, false, "", ""},
                      TapCase{"Space", {"--air-tap", "a b"}, false, "", ""},
                      TapCase{"Missing", {"--air-tap"}, false, "", ""},
                      TapCase{"HostTapWithTheSocketHost", {"--host", "socket:/tmp/s", "--host-tap", "t0"}, false, "",
                              ""},
                      TapCase{"HostTapWithNoHost", {"--host-tap", "t0", "--host", "none"}, false, "", ""},
                      TapCase{"AirTapWithNoHost", {"--host", "none", "--air-tap", "t0"}, true, "t0", ""}),
    [](const ::testing::TestParamInfo<TapCase> &info) { return std::string(info.param.name); });
