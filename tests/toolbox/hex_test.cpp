#include "toolbox/hex.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "fake_runtime.h"

namespace {

TEST(Hex, NibbleTable) {
  const struct {
    char c;
    bool ok;
    uint8_t nibble;
  } cases[] = {{'0', true, 0},   {'9', true, 9},   {'A', true, 10}, {'F', true, 15},
               {'a', true, 10},  {'f', true, 15},  {'G', false, 0}, {'g', false, 0},
               {'/', false, 0},  {':', false, 0},  {'@', false, 0}, {'`', false, 0},
               {'\0', false, 0}, {' ', false, 0}};
  for (const auto& c : cases) {
    uint8_t nibble = 0xEE;
    EXPECT_EQ(hex_char_to_hex_nibble(c.c, &nibble), c.ok) << int(c.c);
    EXPECT_EQ(nibble, c.ok ? c.nibble : 0xEE) << int(c.c);
  }
}

TEST(Hex, PairToByte) {
  uint8_t value = 0;
  EXPECT_TRUE(hex_char_to_uint8('a', 'F', &value));
  EXPECT_EQ(value, 0xAF);
  value = 0x11;
  EXPECT_FALSE(hex_char_to_uint8('a', 'x', &value));
  EXPECT_FALSE(hex_char_to_uint8('x', 'a', &value));
  EXPECT_EQ(value, 0x11);
}

struct StringCase {
  const char* text;
  size_t capacity;
  bool result;
  std::vector<uint8_t> bytes;
};

void PrintTo(const StringCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" into " << c.capacity;
}

class HexString : public testing::TestWithParam<StringCase> {};

TEST_P(HexString, DecodesAsTabled) {
  const StringCase& c = GetParam();
  VunoString string{c.text};
  std::vector<uint8_t> buffer(c.capacity + 1, 0xEE);
  size_t written = 99;
  EXPECT_EQ(hex_string_to_bytes(&string, buffer.data(), c.capacity, &written), c.result);
  ASSERT_EQ(written, c.bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + written), c.bytes);
  EXPECT_EQ(buffer[c.capacity], 0xEE) << "wrote past the buffer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexString,
    testing::Values(StringCase{"0aFf", 4, true, {0x0A, 0xFF}},
                    StringCase{"0g", 4, false, {}},
                    StringCase{"abc", 4, true, {0xAB}},
                    StringCase{"", 4, false, {}},
                    StringCase{"0102", 0, false, {}},
                    StringCase{"010203", 2, true, {0x01, 0x02}},
                    StringCase{"01zz03", 4, false, {0x01}}));

TEST(Hex, BytesWrittenMayBeNull) {
  VunoString string{"7f"};
  uint8_t byte = 0;
  EXPECT_TRUE(hex_string_to_bytes(&string, &byte, 1, nullptr));
  EXPECT_EQ(byte, 0x7F);
}

TEST(HexDeathTest, NullArgumentsAreFatal) {
  VunoString string{"00"};
  uint8_t byte = 0;
  EXPECT_DEATH(hex_char_to_hex_nibble('0', nullptr), "vuno_check failed");
  EXPECT_DEATH(hex_char_to_uint8('0', '0', nullptr), "vuno_check failed");
  EXPECT_DEATH(hex_string_to_bytes(nullptr, &byte, 1, nullptr), "vuno_check failed");
  EXPECT_DEATH(hex_string_to_bytes(&string, nullptr, 1, nullptr), "vuno_check failed");
}

}  // namespace
