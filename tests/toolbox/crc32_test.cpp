/*
 * Checks the CRC-32 routine against the standard check value and against zlib, both in one call
 * and continued from an earlier result.
 */
#include "toolbox/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

// The array also holds a terminating zero, so the tests pass the length 9 and not its size.
constexpr char kCheckInput[] = "123456789";

TEST(Crc32, StandardCheckValue) {
  EXPECT_EQ(crc32_calc_buffer(0, kCheckInput, 9), 0xCBF43926u);
}

TEST(Crc32, ChainedOverEverySplitEqualsOneCall) {
  // Splits 0 and 9 leave one half empty, which must not change the result.
  for (size_t split = 0; split <= 9; ++split) {
    const uint32_t head = crc32_calc_buffer(0, kCheckInput, split);
    EXPECT_EQ(crc32_calc_buffer(head, kCheckInput + split, 9 - split), 0xCBF43926u)
        << "split at " << split;
  }
}

TEST(Crc32, EmptyBufferReturnsCrcUnchanged) {
  // With length 0 the pointer may be null.
  EXPECT_EQ(crc32_calc_buffer(0, nullptr, 0), 0u);
  EXPECT_EQ(crc32_calc_buffer(0x12345678u, kCheckInput, 0), 0x12345678u);
}

TEST(Crc32, MatchesZlibOnRandomBuffers) {
  // The fixed seed repeats the same buffers on every run, so a failing round can be reproduced.
  std::mt19937 random(20261231);
  std::uniform_int_distribution<size_t> length(0, 4096);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> buffer(length(random));
    for (auto& byte : buffer) byte = static_cast<uint8_t>(random());
    const uint32_t expected = static_cast<uint32_t>(
        crc32(0, buffer.data(), static_cast<uInt>(buffer.size())));
    ASSERT_EQ(crc32_calc_buffer(0, buffer.data(), buffer.size()), expected)
        << "round " << round << ", " << buffer.size() << " bytes";
    // Continuing from an arbitrary CRC agrees with zlib too.
    const size_t split = buffer.size() / 3;
    // For buffers of fewer than 3 bytes the split is 0 and the head is empty.
    const uint32_t head = crc32_calc_buffer(0, buffer.data(), split);
    ASSERT_EQ(crc32_calc_buffer(head, buffer.data() + split, buffer.size() - split), expected);
  }
}

}  // namespace
