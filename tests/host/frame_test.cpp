#include <gtest/gtest.h>

#include <numeric>
#include <string_view>

#include "host_intercom/crc16.h"
#include "host_intercom/frame.h"

namespace host_intercom {
namespace {

std::span<const uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<uint8_t> pattern(size_t n, uint8_t (*f)(size_t)) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = f(i);
  return v;
}

uint16_t stored_check(const Frame& f) { return static_cast<uint16_t>(f[1022] | (f[1023] << 8)); }

TEST(HostCrc16, CheckValueOfTheNineDigits) {
  EXPECT_EQ(crc16(bytes_of("123456789")), 0xEF6F);
  EXPECT_EQ(crc16({}), 0x0000);
}

TEST(HostCrc16, ContinuesAcrossPieces) {
  EXPECT_EQ(crc16(bytes_of("6789"), crc16(bytes_of("12345"))), 0xEF6F);
}

// Checks computed by a separate bit-by-bit implementation, for whole frames
// (header and payload).
struct FrameVector {
  const char* name;
  uint8_t channel;
  std::vector<uint8_t> payload;
  uint16_t check;
};

class HostFrameVectors : public ::testing::TestWithParam<FrameVector> {};

TEST_P(HostFrameVectors, BuildStoresTheKnownCheckAndParsesBack) {
  const FrameVector& v = GetParam();
  Frame frame{};
  ASSERT_EQ(build_frame(frame, v.channel, v.payload), v.payload.size());
  EXPECT_EQ(stored_check(frame), v.check);
  EXPECT_EQ(frame[0], v.channel);
  EXPECT_EQ(frame[1] | (frame[2] << 8), v.payload.size());

  const ParsedFrame parsed = parse_frame(frame);
  ASSERT_EQ(parsed.error, FrameError::None);
  EXPECT_EQ(parsed.view.channel, v.channel);
  EXPECT_TRUE(std::equal(parsed.view.payload.begin(), parsed.view.payload.end(),
                         v.payload.begin(), v.payload.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Known, HostFrameVectors,
    ::testing::Values(
        FrameVector{"EmptyOnChannel3", 3, {}, 0x003F},
        FrameVector{"Heartbeat", 11, {0x01, 0x00}, 0x2EE5},
        FrameVector{"ChannelReady7", 11, {0x00, 0x07}, 0x29F0},
        FrameVector{"InputEvent", 0, {1, 2, 3, 4}, 0xB031},
        FrameVector{"WifiResponse1016", 1,
                    pattern(1016, [](size_t i) { return static_cast<uint8_t>(i & 0xFF); }), 0x698E},
        FrameVector{"Full1019", 2, std::vector<uint8_t>(1019, 0xA5), 0xE023},
        FrameVector{"SlInfo259", 9,
                    pattern(259, [](size_t i) { return static_cast<uint8_t>((i * 7 + 3) & 0xFF); }),
                    0x0FA8}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames whose stored size and check are set by hand.
struct ParseCase {
  const char* name;
  uint16_t stored_size;
  bool check_matches;  // store the CRC over 3 + min(size, 1021) bytes
  FrameError expected;
};

class HostFrameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HostFrameParse, SizeAndCheckDecide) {
  const ParseCase& c = GetParam();
  Frame frame{};
  for (size_t i = 0; i < kCheckOffset; ++i) frame[i] = static_cast<uint8_t>(i * 13);
  frame[0] = 4;
  frame[1] = static_cast<uint8_t>(c.stored_size & 0xFF);
  frame[2] = static_cast<uint8_t>(c.stored_size >> 8);
  const size_t covered = std::min<size_t>(3 + c.stored_size, kCheckOffset);
  uint16_t check = crc16(std::span(frame.data(), covered));
  if (!c.check_matches) check ^= 0x8000;
  frame[1022] = static_cast<uint8_t>(check & 0xFF);
  frame[1023] = static_cast<uint8_t>(check >> 8);

  const ParsedFrame parsed = parse_frame(frame);
  EXPECT_EQ(parsed.error, c.expected);
  if (c.expected == FrameError::None) {
    EXPECT_EQ(parsed.view.payload.size(), c.stored_size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HostFrameParse,
    ::testing::Values(ParseCase{"Size0", 0, true, FrameError::None},
                      ParseCase{"Size1019", 1019, true, FrameError::None},
                      ParseCase{"Size1019BadCheck", 1019, false, FrameError::BadCheck},
                      ParseCase{"Size1020EvenWithMatchingCheck", 1020, true, FrameError::SizeTooLarge},
                      ParseCase{"SizeFFFF", 0xFFFF, true, FrameError::SizeTooLarge},
                      ParseCase{"Size10BadCheck", 10, false, FrameError::BadCheck}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostFrame, BytesAfterThePayloadAreIgnored) {
  Frame frame{};
  const std::vector<uint8_t> payload{9, 8, 7, 6, 5};
  build_frame(frame, 5, payload);
  for (size_t i = 3 + payload.size(); i < kCheckOffset; ++i) frame[i] = static_cast<uint8_t>(~i);
  const ParsedFrame parsed = parse_frame(frame);
  ASSERT_EQ(parsed.error, FrameError::None);
  EXPECT_TRUE(std::equal(parsed.view.payload.begin(), parsed.view.payload.end(), payload.begin()));

  frame[3 + payload.size() - 1] ^= 0x01;  // the last payload byte is covered
  EXPECT_EQ(parse_frame(frame).error, FrameError::BadCheck);
}

TEST(HostFrame, BuildClipsAt1019AndLeavesPaddingAlone) {
  Frame frame;
  frame.fill(0xEE);
  const std::vector<uint8_t> big(1500, 0x11);
  EXPECT_EQ(build_frame(frame, 1, big), 1019u);
  EXPECT_EQ(frame[1] | (frame[2] << 8), 1019);

  frame.fill(0xEE);
  build_frame(frame, 1, std::span(big).first(10));
  EXPECT_EQ(frame[13], 0xEE);
  EXPECT_EQ(frame[1021], 0xEE);
}

struct SplitCase {
  size_t total;
  std::vector<size_t> frame_sizes;
};

class HostFrameSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(HostFrameSplit, SplitsLikeTheDevice) {
  const SplitCase& c = GetParam();
  std::vector<uint8_t> data(c.total);
  std::iota(data.begin(), data.end(), uint8_t{0});
  const std::vector<Frame> frames = split_into_frames(6, data);
  ASSERT_EQ(frames.size(), c.frame_sizes.size());
  std::vector<uint8_t> joined;
  for (size_t i = 0; i < frames.size(); ++i) {
    const ParsedFrame parsed = parse_frame(frames[i]);
    ASSERT_EQ(parsed.error, FrameError::None);
    EXPECT_EQ(parsed.view.channel, 6);
    EXPECT_EQ(parsed.view.payload.size(), c.frame_sizes[i]);
    joined.insert(joined.end(), parsed.view.payload.begin(), parsed.view.payload.end());
  }
  EXPECT_EQ(joined, data);
}

INSTANTIATE_TEST_SUITE_P(Totals, HostFrameSplit,
                         ::testing::Values(SplitCase{2500, {1019, 1019, 462}},
                                           SplitCase{0, {}},
                                           SplitCase{1019, {1019}},
                                           SplitCase{1020, {1019, 1}}));

struct MetaCase {
  const char* name;
  std::vector<uint8_t> payload;
  MetaError error;
  MetaType type;
  uint8_t channel;
};

class HostMeta : public ::testing::TestWithParam<MetaCase> {};

TEST_P(HostMeta, Parses) {
  const MetaCase& c = GetParam();
  const MetaMessage m = parse_meta(c.payload);
  EXPECT_EQ(m.error, c.error);
  if (c.error == MetaError::None) {
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.channel, c.channel);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, HostMeta,
    ::testing::Values(
        MetaCase{"Ready0", {0, 0}, MetaError::None, MetaType::ChannelReady, 0},
        MetaCase{"Ready10", {0, 10}, MetaError::None, MetaType::ChannelReady, 10},
        MetaCase{"Heartbeat", {1, 0}, MetaError::None, MetaType::Heartbeat, 0},
        MetaCase{"HeartbeatSecondByteNotChecked", {1, 9}, MetaError::None, MetaType::Heartbeat, 0},
        MetaCase{"Ready11", {0, 11}, MetaError::ChannelOutOfRange, MetaType::ChannelReady, 0},
        MetaCase{"Ready255", {0, 255}, MetaError::ChannelOutOfRange, MetaType::ChannelReady, 0},
        MetaCase{"Type2", {2, 0}, MetaError::UnknownType, MetaType::Heartbeat, 0},
        MetaCase{"Empty", {}, MetaError::WrongSize, MetaType::Heartbeat, 0},
        MetaCase{"OneByte", {1}, MetaError::WrongSize, MetaType::Heartbeat, 0},
        MetaCase{"ThreeBytes", {0, 1, 0}, MetaError::WrongSize, MetaType::Heartbeat, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostMeta, BuildsBothPayloads) {
  EXPECT_EQ(heartbeat_payload(), (std::array<uint8_t, 2>{1, 0}));
  EXPECT_EQ(channel_ready_payload(9), (std::array<uint8_t, 2>{0, 9}));
}

TEST(HostChannelNames, MatchTheDevicesLogNames) {
  EXPECT_EQ(channel_name(1), "Wifi");
  EXPECT_EQ(channel_name(9), "SlInfo");
  EXPECT_EQ(channel_name(10), "Debug");
  EXPECT_EQ(channel_name(12), "?");
}

}  // namespace
}  // namespace host_intercom
