// The frame and its check, without a chip.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "intercom_frame.h"

namespace {

// Expected values from a bit-at-a-time reference CRC (polynomial 0x0007).
struct CrcCase {
  const char *name;
  std::vector<uint8_t> bytes;
  uint16_t crc;
};

TEST(IntercomCrc, MatchesVectorsComputedBitByBit) {
  // The check runs over the header and the payload as they lie in the frame: the channel, the size
  // with its low byte first, then the data. The heartbeat is channel 11, size 2, then 1 and 0.
  // Some of these values come back in the frame tests below.
  const std::vector<CrcCase> cases = {
      {"check value", {'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0xEF6F},
      {"nothing", {}, 0x0000},
      {"empty frame header on channel 3", {3, 0, 0}, 0x003F},
      {"heartbeat", {11, 2, 0, 1, 0}, 0x2EE5},
      {"ChannelReady 7", {11, 2, 0, 0, 7}, 0x29F0},
      {"abc on channel 1", {1, 3, 0, 'a', 'b', 'c'}, 0x4366},
  };
  for (const CrcCase &c : cases) EXPECT_EQ(intercom_crc16(c.bytes.data(), c.bytes.size()), c.crc) << c.name;
}

TEST(IntercomFrame, BuildStoresHeaderPayloadAndCheckAtTheirOffsets) {
  IntercomFrame frame;
  // A known fill shows which bytes the build leaves alone.
  std::memset(&frame, 0xEE, sizeof frame);
  const uint8_t data[] = {'a', 'b', 'c'};
  EXPECT_EQ(intercom_build_frame(&frame, IntercomChannelIdWifiControl, data, sizeof data), 3u);
  const uint8_t *raw = reinterpret_cast<const uint8_t *>(&frame);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[1], 3);
  EXPECT_EQ(raw[2], 0);
  EXPECT_EQ(std::memcmp(raw + 3, "abc", 3), 0);
  EXPECT_EQ(raw[6], 0xEE) << "bytes after the payload are left alone";
  // The check sits in the last two of the frame's 1024 bytes, whatever the payload's size, low
  // byte first: 0x4366, the table's value for these bytes, is stored as 66 43.
  EXPECT_EQ(raw[1022], 0x66);
  EXPECT_EQ(raw[1023], 0x43);
  EXPECT_TRUE(intercom_frame_is_valid(&frame));
}

TEST(IntercomFrame, FullPayloadIsCheckedUpToOffset1021) {
  IntercomFrame frame;
  const std::vector<uint8_t> data(INTERCOM_FRAME_DATA_SIZE, 0xA5);
  EXPECT_EQ(intercom_build_frame(&frame, IntercomChannelIdSlInfo, data.data(), data.size()), 1019u);
  EXPECT_EQ(frame.check, 0xDA28);
  EXPECT_TRUE(intercom_frame_is_valid(&frame));
  // The last payload byte, at offset 3 + 1018 = 1021, lies right before the check. One flipped bit
  // there must be noticed.
  frame.data[1018] ^= 1;
  EXPECT_FALSE(intercom_frame_is_valid(&frame));
}

TEST(IntercomFrame, BuildingFrom1500BytesTakes1019) {
  IntercomFrame frame;
  const std::vector<uint8_t> data(1500, 0x11);
  // The build takes what fits and returns that count; the other 481 bytes are left to the caller.
  EXPECT_EQ(intercom_build_frame(&frame, IntercomChannelIdCli, data.data(), data.size()), 1019u);
  EXPECT_EQ(frame.data_size, 1019u);
  EXPECT_TRUE(intercom_frame_is_valid(&frame));
}

struct SizeCase {
  uint16_t size;
  bool valid;
};

TEST(IntercomFrame, SizeAndCheckDecideValidity) {
  // A size of 1020 or more is invalid whatever the check; the check is
  // computed over the stored size, which the frame would claim to cover.
  const SizeCase cases[] = {{0, true}, {1, true}, {1019, true}, {1020, false}, {0xFFFF, false}};
  for (const SizeCase &c : cases) {
    IntercomFrame frame;
    std::memset(&frame, 0x3C, sizeof frame);
    frame.channel_id = IntercomChannelIdStatusLights;
    frame.data_size = c.size;
    // Capped, as 3 + 1019 = 1022 bytes is all there is before the check; a claimed 0xFFFF would
    // otherwise lead the test itself past the frame.
    const uint16_t covered = c.size <= 1019 ? c.size : 1019;
    frame.check = intercom_crc16(reinterpret_cast<const uint8_t *>(&frame), 3u + covered);
    EXPECT_EQ(intercom_frame_is_valid(&frame), c.valid) << "size " << c.size;
  }
}

TEST(IntercomFrame, ChecksumOfAnOversizedFrameStaysInsideTheFrame) {
  // Under the address sanitizer a read past the frame would stop the test.
  auto frame = std::make_unique<IntercomFrame>();
  std::memset(frame.get(), 0x5C, sizeof *frame);
  frame->data_size = 0xFFFF;
  // The expected value covers the 3 header bytes and all 1019 data bytes, so a claimed size of
  // 65535 has to be treated as 1019.
  const uint16_t covered = intercom_crc16(reinterpret_cast<const uint8_t *>(frame.get()), 1022);
  EXPECT_EQ(intercom_frame_get_checksum(frame.get()), covered);
  // With the check now matching, the size alone can make the frame invalid.
  frame->check = covered;
  EXPECT_FALSE(intercom_frame_is_valid(frame.get()));
}

TEST(IntercomFrame, BytesPastThePayloadDoNotCount) {
  for (size_t size : {size_t{0}, size_t{10}, size_t{1018}}) {
    IntercomFrame frame;
    std::memset(&frame, 0, sizeof frame);
    const std::vector<uint8_t> data(size, 0x42);
    intercom_build_frame(&frame, IntercomChannelIdBle, data.data(), data.size());
    for (size_t i = size; i < INTERCOM_FRAME_DATA_SIZE; i += 97) frame.data[i] ^= 0xFF;
    frame.data[INTERCOM_FRAME_DATA_SIZE - 1] ^= 0xFF;
    EXPECT_TRUE(intercom_frame_is_valid(&frame)) << "size " << size;
    // The channel is the first byte under the check, so even a frame with no payload has something
    // to protect.
    frame.channel_id ^= 1;
    EXPECT_FALSE(intercom_frame_is_valid(&frame)) << "size " << size << ": header is covered";
  }
}

TEST(IntercomFrame, HeartbeatTravelsAsTwoBytesOnChannel11) {
  IntercomFrame frame;
  // Zeroed first, so the byte after the type travels as 0.
  IntercomMetaFrame heartbeat = {};
  heartbeat.type = IntercomMetaFrameTypeHeartbeat;
  EXPECT_EQ(intercom_build_frame(&frame, IntercomChannelIdMax, &heartbeat, sizeof heartbeat), 2u);
  const uint8_t *raw = reinterpret_cast<const uint8_t *>(&frame);
  const uint8_t expected[] = {11, 2, 0, 1, 0};
  EXPECT_EQ(std::memcmp(raw, expected, sizeof expected), 0);
  EXPECT_EQ(frame.check, 0x2EE5);
}

}  // namespace
