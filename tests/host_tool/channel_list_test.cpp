// The channel lists the host programs take: single channels, ranges and
// comma-separated mixes of the link's channels 0 to 10, and every malformed
// list refused rather than read as some other set of channels.
#include "channel_list.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *text;
  std::optional<std::vector<uint8_t>> channels;
};

TEST(ChannelList, ReadsChannelsAndRangesAndRefusesAnythingElse) {
  const Case cases[] = {
      {"4", std::vector<uint8_t>{4}},
      {"0-9", std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"1,3-5", std::vector<uint8_t>{1, 3, 4, 5}},
      {"10", std::vector<uint8_t>{10}},
      {"", std::nullopt},
      {"11", std::nullopt},
      {"4,", std::nullopt},
      {",4", std::nullopt},
      {"3-", std::nullopt},
      {"-3", std::nullopt},
      {"1-11", std::nullopt},
      {"5-3", std::nullopt},
      {"a", std::nullopt},
      {"4 ", std::nullopt},
      {"004", std::nullopt},
      {"4294967300", std::nullopt},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(host_tools::parse_channel_list(c.text), c.channels) << '"' << c.text << '"';
  }
}

}  // namespace
