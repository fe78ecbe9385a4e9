#include "toolbox/strint.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Uint32Case {
  const char* text;
  uint8_t base;
  StrintParseError error;
  uint32_t value;      // when NoError
  size_t end_offset;   // when NoError
};

void PrintTo(const Uint32Case& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.text; *p != '\0'; ++p) {
    if (*p >= ' ') *os << *p;
    else *os << "\\" << int(*p);
  }
  *os << "\" base " << int(c.base);
}

class StrintUint32 : public testing::TestWithParam<Uint32Case> {};

TEST_P(StrintUint32, ParsesAsTabled) {
  const Uint32Case& c = GetParam();
  uint32_t value = 0xA5A5A5A5u;
  char* end = nullptr;
  ASSERT_EQ(strint_to_uint32(c.text, &end, &value, c.base), c.error);
  if (c.error == StrintParseNoError) {
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.end_offset);
  } else {
    EXPECT_EQ(value, 0xA5A5A5A5u) << "out written on error";
    EXPECT_EQ(end, nullptr) << "end written on error";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrintUint32,
    testing::Values(
        Uint32Case{" 42xyz", 10, StrintParseNoError, 42, 3},
        Uint32Case{"\t\n\v\f\r 7", 10, StrintParseNoError, 7, 7},
        Uint32Case{"+9", 10, StrintParseNoError, 9, 2},
        Uint32Case{"-1", 10, StrintParseSignError, 0, 0},
        Uint32Case{"+-5", 10, StrintParseSignError, 0, 0},
        Uint32Case{"--5", 10, StrintParseSignError, 0, 0},
        Uint32Case{"4294967295", 10, StrintParseNoError, 0xFFFFFFFFu, 10},
        Uint32Case{"4294967296", 10, StrintParseOverflowError, 0, 0},
        Uint32Case{"0xFFFFFFFF", 0, StrintParseNoError, 0xFFFFFFFFu, 10},
        Uint32Case{"0x100000000", 0, StrintParseOverflowError, 0, 0},
        Uint32Case{"0x1F", 0, StrintParseNoError, 31, 4},
        Uint32Case{"0X1f", 0, StrintParseNoError, 31, 4},
        Uint32Case{"0b101", 0, StrintParseNoError, 5, 5},
        Uint32Case{"0B101", 0, StrintParseNoError, 5, 5},
        Uint32Case{"017", 0, StrintParseNoError, 15, 3},
        Uint32Case{"0", 0, StrintParseNoError, 0, 1},
        Uint32Case{"0", 10, StrintParseNoError, 0, 1},
        Uint32Case{"09", 0, StrintParseNoError, 0, 1},
        Uint32Case{"", 10, StrintParseAbsentError, 0, 0},
        Uint32Case{"   ", 10, StrintParseAbsentError, 0, 0},
        Uint32Case{"x", 0, StrintParseAbsentError, 0, 0},
        Uint32Case{"0x", 0, StrintParseAbsentError, 0, 0},
        Uint32Case{"0b", 0, StrintParseAbsentError, 0, 0},
        Uint32Case{"- 5", 10, StrintParseSignError, 0, 0},
        Uint32Case{"+ 5", 10, StrintParseAbsentError, 0, 0},
        // The prefix is skipped whatever the base; the given base stands.
        Uint32Case{"0x10", 10, StrintParseNoError, 10, 4},
        Uint32Case{"ff", 16, StrintParseNoError, 255, 2},
        Uint32Case{"0x7g", 16, StrintParseNoError, 7, 3},
        Uint32Case{"zz", 36, StrintParseNoError, 35 * 36 + 35, 2},
        Uint32Case{"102", 2, StrintParseNoError, 2, 2},
        // In base 16 "0b" is digits, not a binary prefix.
        Uint32Case{"0B12", 16, StrintParseNoError, 0xB12, 4},
        Uint32Case{"0b", 16, StrintParseNoError, 0xB, 2},
        Uint32Case{"0b101", 16, StrintParseNoError, 0xB101, 5}));

TEST(Strint, Int8Limits) {
  struct Case {
    const char* text;
    StrintParseError error;
    int8_t value;
  };
  const Case cases[] = {
      {"-128", StrintParseNoError, -128}, {"127", StrintParseNoError, 127},
      {"128", StrintParseOverflowError, 0}, {"-129", StrintParseOverflowError, 0},
      {"-0x80", StrintParseNoError, -128}, {"-0", StrintParseNoError, 0},
  };
  for (const Case& c : cases) {
    int8_t value = 55;
    ASSERT_EQ(strint_to_int8(c.text, nullptr, &value, 0), c.error) << c.text;
    EXPECT_EQ(value, c.error == StrintParseNoError ? c.value : 55) << c.text;
  }
}

TEST(Strint, OtherWidthLimits) {
  int32_t i32 = 0;
  EXPECT_EQ(strint_to_int32("-2147483648", nullptr, &i32, 10), StrintParseNoError);
  EXPECT_EQ(i32, INT32_MIN);
  EXPECT_EQ(strint_to_int32("2147483647", nullptr, &i32, 10), StrintParseNoError);
  EXPECT_EQ(i32, INT32_MAX);
  EXPECT_EQ(strint_to_int32("2147483648", nullptr, &i32, 10), StrintParseOverflowError);
  EXPECT_EQ(strint_to_int32("-2147483649", nullptr, &i32, 10), StrintParseOverflowError);

  uint16_t u16 = 0;
  EXPECT_EQ(strint_to_uint16("0xFFFF", nullptr, &u16, 0), StrintParseNoError);
  EXPECT_EQ(u16, 0xFFFF);
  EXPECT_EQ(strint_to_uint16("65536", nullptr, &u16, 10), StrintParseOverflowError);
  EXPECT_EQ(strint_to_uint16("-1", nullptr, &u16, 10), StrintParseSignError);

  uint8_t u8 = 0;
  EXPECT_EQ(strint_to_uint8("255", nullptr, &u8, 10), StrintParseNoError);
  EXPECT_EQ(u8, 255);
  EXPECT_EQ(strint_to_uint8("256", nullptr, &u8, 10), StrintParseOverflowError);
}

TEST(Strint, NullOutAndEndAreAllowed) {
  EXPECT_EQ(strint_to_uint32("12", nullptr, nullptr, 10), StrintParseNoError);
}

TEST(Strint, OddBaseStopsAtTheTerminator) {
  // No base reaches the terminator's digit value, so parsing ends there.
  const std::string text = "zz";
  char* end = nullptr;
  uint32_t value = 0;
  EXPECT_EQ(strint_to_uint32(text.c_str(), &end, &value, 200), StrintParseNoError);
  EXPECT_EQ(end, text.c_str() + 2);
}

}  // namespace
