// The air's command lines: each adds, removes or changes access points as
// it says, and a bad line changes nothing and says why.
#include <gtest/gtest.h>

#include "vcore.h"
#include "world/air.h"

namespace {

// A case is one line given to an air that already holds "home". The answer is compared only as a
// prefix, the listing in full, so a refused line proves it changed nothing by listing kHome again.
struct CommandCase {
  const char *line;
  const char *answer;  // its start
  const char *listed;  // "ap list" afterwards
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandCase; a failing case then names its command line.
void PrintTo(const CommandCase &c, std::ostream *out) { *out << '"' << c.line << '"'; }

class AirCommand : public ::testing::TestWithParam<CommandCase> {
 protected:
  void SetUp() override { vcore_reset(); }
};

TEST_P(AirCommand, ChangesTheAirAsTheLineSays) {
  const CommandCase c = GetParam();
  world::Air air;
  ASSERT_EQ(air.command("ap add home wpa2 correct-horse"), "ap added");
  const std::string answer = air.command(c.line);
  // rfind with position 0 can match only at the very start: 0 means the answer begins with the
  // expected text, npos that it does not.
  EXPECT_EQ(answer.rfind(c.answer, 0), 0u) << answer;
  EXPECT_EQ(air.command("ap list"), c.listed);
}

// The listing after the setup line alone. That line names no channel, signal or bssid, so 6, -45
// and the address ending in 01 are what an add fills in by itself.
const char kHome[] = "ap: [\"home\" 02:A1:00:00:00:01 channel 6 wpa2 rssi -45]";

// The name in the length case has 34 bytes, two over the limit. "cafe" gets the next address,
// ending in 02, while "lab" keeps the one it names.
INSTANTIATE_TEST_SUITE_P(
    Lines, AirCommand,
    ::testing::Values(
        CommandCase{"ap list", "ap: [", kHome},
        CommandCase{"ap add cafe open channel 11 rssi -70", "ap added",
                    "ap: [\"home\" 02:A1:00:00:00:01 channel 6 wpa2 rssi -45] "
                    "[\"cafe\" 02:A1:00:00:00:02 channel 11 open rssi -70]"},
        CommandCase{"ap add lab wpa3 s3cret-pass bssid 02:00:00:00:00:09", "ap added",
                    "ap: [\"home\" 02:A1:00:00:00:01 channel 6 wpa2 rssi -45] "
                    "[\"lab\" 02:00:00:00:00:09 channel 6 wpa3 rssi -45]"},
        CommandCase{"ap remove home", "ap removed", "ap: none"},
        CommandCase{"ap remove nowhere", "ap: no access point nowhere", kHome},
        CommandCase{"ap set home rssi -80 channel 1", "ap changed",
                    "ap: [\"home\" 02:A1:00:00:00:01 channel 1 wpa2 rssi -80]"},
        CommandCase{"ap set home channel 14", "ap: bad channel 14", kHome},
        CommandCase{"ap set home rssi", "ap: missing value for rssi", kHome},
        CommandCase{"ap add x wpa2", "ap: a secured network needs a pass phrase", kHome},
        CommandCase{"ap add x wpa9 pass", "usage:", kHome},
        CommandCase{"ap add 0123456789012345678901234567890123 open", "ap: a name has at most 32 bytes", kHome},
        CommandCase{"ap add x open bssid 02:00", "ap: bad bssid 02:00", kHome},
        CommandCase{"ap frobnicate x", "usage:", kHome}));

TEST(AirCommandLine, OtherLinesAreNotTheAirs) {
  vcore_reset();
  world::Air air;
  EXPECT_EQ(air.command("press ok"), "");
  EXPECT_EQ(air.command(""), "");
  // "apple" begins with the letters "ap", so matching on those two letters without the word's end
  // would fail here.
  EXPECT_EQ(air.command("apple"), "");
}

TEST(AirCommandLine, ThePassPhraseCanBeChanged) {
  vcore_reset();
  world::Air air;
  ASSERT_EQ(air.command("ap add home wpa2 correct-horse"), "ap added");
  EXPECT_EQ(air.command("ap set home passphrase battery-staple"), "ap changed");
  // "ap list" does not print the pass phrase, so it is read from the entry itself.
  EXPECT_EQ(air.list().at(0).passphrase, "battery-staple");
}

}  // namespace
