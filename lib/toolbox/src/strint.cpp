#include "toolbox/strint.h"

namespace {

struct ParsedInteger {
  uint32_t magnitude;
  bool negative;
  const char* end;
};

bool is_space(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// Marks a character that is no digit in any base, the terminator included;
// no `uint8_t` base exceeds it, so even an odd base stops there.
constexpr uint8_t kNoDigit = 0xFF;

// Digit value of `c`: 0-9, then letters 10..35.
uint8_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 10);
  return kNoDigit;
}

// The one parser behind every width: `positive_limit` and `negative_limit`
// are the largest magnitudes allowed for each sign (0 forbids the minus).
StrintParseError parse(const char* str, uint32_t positive_limit, uint32_t negative_limit,
                       uint8_t base, ParsedInteger* result) {
  const char* p = str;
  while (is_space(*p)) ++p;

  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
    if (*p == '+' || *p == '-') return StrintParseSignError;
    if (negative && negative_limit == 0) return StrintParseSignError;
  }

  uint8_t prefix_base = 10;
  bool lone_zero_prefix = false;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    prefix_base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && base != 16) {
    // In base 16 "0b" is two digits, not a binary prefix.
    prefix_base = 2;
    p += 2;
  } else if (p[0] == '0') {
    prefix_base = 8;
    lone_zero_prefix = true;
    p += 1;
  }
  if (base == 0) base = prefix_base;

  const uint32_t limit = negative ? negative_limit : positive_limit;
  uint32_t value = 0;
  bool any_digit = false;
  for (;; ++p) {
    const uint8_t digit = digit_value(*p);
    if (digit >= base) break;
    if (value > limit / base || value * base > limit - digit) return StrintParseOverflowError;
    value = value * base + digit;
    any_digit = true;
  }
  if (!any_digit && !lone_zero_prefix) return StrintParseAbsentError;

  result->magnitude = value;
  result->negative = negative;
  result->end = p;
  return StrintParseNoError;
}

template <typename T>
StrintParseError parse_into(const char* str, char** end, T* out, uint8_t base,
                            uint32_t positive_limit, uint32_t negative_limit) {
  ParsedInteger parsed{};
  const StrintParseError error = parse(str, positive_limit, negative_limit, base, &parsed);
  if (error != StrintParseNoError) return error;
  if (out != nullptr) {
    // Unsigned wrap-around negation, then a cast to the target width: exact
    // for every magnitude the limits let through (including -0x80000000).
    const uint32_t bits = parsed.negative ? 0u - parsed.magnitude : parsed.magnitude;
    *out = static_cast<T>(bits);
  }
  if (end != nullptr) *end = const_cast<char*>(parsed.end);
  return StrintParseNoError;
}

}  // namespace

extern "C" {

StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base) {
  return parse_into(str, end, out, base, 0xFFFFFFFFu, 0);
}

StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base) {
  return parse_into(str, end, out, base, 0x7FFFFFFFu, 0x80000000u);
}

StrintParseError strint_to_uint16(const char* str, char** end, uint16_t* out, uint8_t base) {
  return parse_into(str, end, out, base, 0xFFFFu, 0);
}

StrintParseError strint_to_uint8(const char* str, char** end, uint8_t* out, uint8_t base) {
  return parse_into(str, end, out, base, 0xFFu, 0);
}

StrintParseError strint_to_int8(const char* str, char** end, int8_t* out, uint8_t base) {
  return parse_into(str, end, out, base, 0x7Fu, 0x80u);
}

}  // extern "C"
