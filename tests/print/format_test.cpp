// The glue's printf engine against the host C library on the conversions
// the firmware prints with.
#include <gtest/gtest.h>

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include <cmath>
#include <random>
#include <string>

#include "print/print_glue.h"

namespace {

// Formats the same arguments twice, once through the glue's __wrap_vsnprintf and once through the
// host's vsnprintf, and expects equal text. Where the two differ by design, or where the return
// value and the buffer limit matter, the tests call the glue directly and state the result. Both
// helpers format into 512 bytes, and this one also checks that the returned length equals the text
// length, so its output must stay shorter than that.
std::string ours(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  const int n = __wrap_vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  EXPECT_EQ(static_cast<size_t>(n), strlen(buffer)) << format;
  return buffer;
}

std::string libc(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[512];
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The arguments are expanded twice, so they must have no side effects.
#define EXPECT_LIKE_LIBC(...) EXPECT_EQ(ours(__VA_ARGS__), libc(__VA_ARGS__))

TEST(PrintFormat, Integers) {
  EXPECT_LIKE_LIBC("%d %d %d %i", 0, 42, -42, INT32_MIN);
  EXPECT_LIKE_LIBC("%u %u", 0u, 4294967295u);
  EXPECT_LIKE_LIBC("%x %X %o", 0xDEADBEEFu, 0xDEADBEEFu, 0755u);
  EXPECT_LIKE_LIBC("%lu %ld %lx %lX", 4294967295ul, -7l, 0xABCul, 0xABCul);
  // Only the low byte counts: 0x1FF prints as 255, 0x1AB as AB, and 0xFF read as signed is -1.
  EXPECT_LIKE_LIBC("%hhu %hhX %hhd", 0x1FFu, 0x1ABu, 0xFF);
  EXPECT_LIKE_LIBC("%hu %hd %hx", 0x12345u, 0xFFFF, 0x1FFFFu);
  EXPECT_LIKE_LIBC("%zu %zx %zd", static_cast<size_t>(123456), static_cast<size_t>(0xFF),
                   static_cast<ssize_t>(-3));
  EXPECT_LIKE_LIBC("%llu %lld %llx", 18446744073709551615ull, INT64_MIN, 0x123456789ABull);
  EXPECT_LIKE_LIBC("%jd %td", static_cast<intmax_t>(-9), static_cast<ptrdiff_t>(-10));
}

TEST(PrintFormat, WidthsFlagsAndPrecision) {
  EXPECT_LIKE_LIBC("[%5d][%-5d][%05d][%+d][% d][%+05d]", 42, 42, -42, 42, 42, 42);
  EXPECT_LIKE_LIBC("[%08lx][%08lX][%04X][%02x][%02lX][%02lu]", 0x1Aul, 0xBEEFul, 0xAu, 0x7u,
                   0x5ul, 3ul);
  EXPECT_LIKE_LIBC("[%-6lu][%6lu][%10lu][%7zu][%9u][%6hu]", 12ul, 12ul, 0ul,
                   static_cast<size_t>(5), 77u, static_cast<unsigned short>(65535));
  // Precision 0 prints the value 0 as nothing, and a precision cancels the 0 flag: the last field
  // is two spaces and 007.
  EXPECT_LIKE_LIBC("[%.3d][%.0d][%5.3d][%-5.3d][%05.3d]", 7, 0, 7, -7, 7);
  // Zero gets no 0x prefix, and the prefix counts towards the width: 255 in %#08x is 0x0000ff.
  EXPECT_LIKE_LIBC("[%#x][%#X][%#o][%#x][%#o][%#08x]", 255u, 255u, 8u, 0u, 0u, 255u);
  // A negative width taken from an argument means left-justify, so -6 pads the 1 on the right.
  EXPECT_LIKE_LIBC("[%*d][%-*d][%.*d][%*d]", 6, 1, 6, 1, 4, 1, -6, 1);
  // The sign flags belong to d and i alone: unsigned and hex stay unsigned.
  EXPECT_LIKE_LIBC("[%+u][% u][%+lu][% 05hhu][%+x][% X][%+o][%+zu]", 127u, 7u, 4294967295ul,
                   33u, 0x2Au, 0x2Au, 8u, static_cast<size_t>(5));
}

TEST(PrintFormat, TextCharactersAndPercent) {
  EXPECT_LIKE_LIBC("[%s][%6s][%-6s][%.2s][%-22s][%24s]", "abc", "abc", "abc", "abc", "x", "y");
  EXPECT_LIKE_LIBC("[%.*s][%c][%3c][%-3c]", 3, "abcdef", 'A', 'B', 'C');
  EXPECT_LIKE_LIBC("100%% done, %d%%", 5);
  EXPECT_LIKE_LIBC("%s", "");
  EXPECT_LIKE_LIBC("\033[31minvalid argument\r\n\033[0m");
}

TEST(PrintFormat, FixedPointFloats) {
  EXPECT_LIKE_LIBC("%f %f %f", 0.0, 1.5, -2.25);
  EXPECT_LIKE_LIBC("%.6f %.6f", 0.1, 123.456789012);
  EXPECT_LIKE_LIBC("%0.2f%% %5.1f %5.1f", 12.345, 99.95, 3.04);
  // Ties go to the even digit: 0.5 gives 0, while 1.5 and 2.5 both give 2.
  EXPECT_LIKE_LIBC("%.0f %.0f %.0f %.0f", 0.5, 1.5, 2.5, 2.6);
  // 0.125 and 0.375 are exact ties, giving 0.12 and 0.38; 1.005 is stored slightly below its
  // decimal value and gives 1.00.
  EXPECT_LIKE_LIBC("%.2f %.2f %.2f", 0.125, 0.375, 1.005);
  EXPECT_LIKE_LIBC("[%8.3f][%-8.3f][%08.3f][%+.1f][% .1f]", 3.14159, 3.14159, -3.14159, 1.0, 1.0);
  // Rounding can carry into a new digit: 9.96 becomes 10.0.
  EXPECT_LIKE_LIBC("%.3f %.1f", 0.9995, 9.96);
  // The integer part is 2 to the power 32, one more than 32 bits hold.
  EXPECT_LIKE_LIBC("%f %.12f", 4294967296.5, 0.5);
  // The # flag keeps the point, as in "3.", and a negative value rounded to zero keeps its sign:
  // -0.0.
  EXPECT_LIKE_LIBC("%#.0f %.1f", 3.0, -0.04);
  EXPECT_LIKE_LIBC("%f %F %5f %-5f|", __builtin_inf(), -__builtin_inf(), __builtin_nan(""),
                   __builtin_inf());
}

TEST(PrintFormat, FixedPointMatchesLibcOnRandomValues) {
  std::mt19937_64 random(1231);
  std::uniform_real_distribution<double> exponent(-12.0, 18.0);
  std::uniform_int_distribution<int> precision(0, 12);
  for (int round = 0; round < 20000; ++round) {
    // Drawing the exponent spreads the magnitudes evenly from 1e-12 to 1e18, where drawing the
    // value itself would give almost only huge numbers.
    const double value = std::pow(10.0, exponent(random)) * ((random() & 1) ? 1 : -1);
    const int digits = precision(random);
    ASSERT_EQ(ours("%.*f", digits, value), libc("%.*f", digits, value))
        << "value " << std::hexfloat << value << ", precision " << digits;
  }
  // Exact ties: a binary value halfway between two printed values.
  for (int n = 0; n < 512; ++n) {
    // An odd number over 256 has exactly eight decimals, the last one a 5, so %.7f is always a
    // tie: 1/256 = 0.00390625 gives 0.0039062, and 3/256 = 0.01171875 gives 0.0117188.
    const double value = (2 * n + 1) / 256.0;
    ASSERT_EQ(ours("%.7f|%.0f|%.2f", value, value, value),
              libc("%.7f|%.0f|%.2f", value, value, value));
  }
}

TEST(PrintFormat, Pointers) {
  int object = 0;
  EXPECT_LIKE_LIBC("%p", static_cast<void*>(&object));
  EXPECT_LIKE_LIBC("A %p S %lu\r\n", reinterpret_cast<void*>(0x2000FC00), 64ul);
  // The C library prints a null pointer as "(nil)"; ours keeps the 0x form.
  EXPECT_EQ(ours("%p", nullptr), "0x0");
}

TEST(PrintFormat, TruncatesAndReportsTheFullLength) {
  char buffer[6] = "zzzzz";
  // The full text "abcdef-12" has 9 characters; the buffer takes 5 and the terminator.
  EXPECT_EQ(__wrap_snprintf(buffer, sizeof buffer, "%s-%d", "abcdef", 12), 9);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(__wrap_snprintf(nullptr, 0, "%08x", 1u), 8);
  // The marker shows that a size of 1 still gets its terminator written.
  buffer[0] = 'q';
  EXPECT_EQ(__wrap_snprintf(buffer, 1, "abc"), 3);
  EXPECT_EQ(buffer[0], '\0');
}

TEST(PrintFormat, LongFieldsNeedNoBuffer) {
  // 300 + 1 + 42 = 343 characters, which still fits the helper's 512.
  const std::string wide = ours("%300d|%.40f", 1, 0.25);
  EXPECT_EQ(wide, libc("%300d|%.40f", 1, 0.25));
}

}  // namespace
