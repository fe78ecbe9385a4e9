#include "format.h"

#include <stddef.h>
#include <stdint.h>

namespace print {
namespace {

enum Flag : unsigned {
  kLeft = 1u << 0,
  kPlus = 1u << 1,
  kSpace = 1u << 2,
  kAlternate = 1u << 3,
  kZeroPad = 1u << 4,
  kUpper = 1u << 5,
};

enum class Length { kDefault, kChar, kShort, kLong, kLongLong, kMax, kSize, kPtrdiff };

struct Conversion {
  unsigned flags = 0;
  int width = 0;
  int precision = -1;  // none
  Length length = Length::kDefault;
};

// Fraction digits that %f computes; further requested digits print as 0.
constexpr int kMaxFractionDigits = 20;

class Formatter {
 public:
  Formatter(Sink sink, void* context) : sink_(sink), context_(context) {}

  int run(const char* format, va_list args);

 private:
  void put(char c) {
    sink_(c, context_);
    ++count_;
  }
  void repeat(char c, int n) {
    for (; n > 0; --n) put(c);
  }

  // Writes [spaces][prefix][zeros][body][spaces] to fill `conv.width`.
  void field(const Conversion& conv, const char* prefix, int prefix_len, int zeros, const char* body,
             int body_len);
  void integer(const Conversion& conv, uint64_t magnitude, bool negative, unsigned base,
               bool is_signed = false);
  void floating(const Conversion& conv, double value);
  void text(const Conversion& conv, const char* s);

  Sink sink_;
  void* context_;
  int count_ = 0;
};

void Formatter::field(const Conversion& conv, const char* prefix, int prefix_len, int zeros,
                      const char* body, int body_len) {
  int padding = conv.width - prefix_len - zeros - body_len;
  if (padding < 0) padding = 0;
  if (!(conv.flags & kLeft)) repeat(' ', padding);
  for (int i = 0; i < prefix_len; ++i) put(prefix[i]);
  repeat('0', zeros);
  for (int i = 0; i < body_len; ++i) put(body[i]);
  if (conv.flags & kLeft) repeat(' ', padding);
}

char sign_of(const Conversion& conv, bool negative) {
  if (negative) return '-';
  if (conv.flags & kPlus) return '+';
  if (conv.flags & kSpace) return ' ';
  return 0;
}

// The + and space flags belong to the signed conversions (d, i) alone.
void Formatter::integer(const Conversion& conv, uint64_t magnitude, bool negative, unsigned base,
                        bool is_signed) {
  const char* digits = (conv.flags & kUpper) ? "0123456789ABCDEF" : "0123456789abcdef";
  char buffer[24];  // 22 octal digits of 2^64 - 1, and room to spare
  int len = 0;
  for (uint64_t v = magnitude; v != 0; v /= base) buffer[sizeof buffer - 1 - len++] = digits[v % base];
  const char* body = buffer + sizeof buffer - len;

  // Precision is the minimum digit count; "%.0d" of 0 prints no digit.
  const int min_digits = conv.precision >= 0 ? conv.precision : 1;
  int zeros = min_digits > len ? min_digits - len : 0;

  char prefix[2];
  int prefix_len = 0;
  if (is_signed) {
    if (const char sign = sign_of(conv, negative)) prefix[prefix_len++] = sign;
  } else if (conv.flags & kAlternate) {
    if (base == 16 && magnitude != 0) {
      prefix[prefix_len++] = '0';
      prefix[prefix_len++] = (conv.flags & kUpper) ? 'X' : 'x';
    } else if (base == 8 && zeros == 0) {
      zeros = 1;  // octal's alternate form begins with a 0 digit
    }
  }

  // The 0 flag pads with zeros up to the width, unless a precision is given.
  if ((conv.flags & kZeroPad) && !(conv.flags & kLeft) && conv.precision < 0) {
    const int fill = conv.width - prefix_len - len;
    if (fill > zeros) zeros = fill;
  }
  field(conv, prefix, prefix_len, zeros, body, len);
}

// The decimal digits of a finite, non-negative double below 2^64 for %f:
// the integer part and `count` fraction digits, rounded half to even on the
// exact binary value as the C library does.
//
// The value is M * 2^e with a 53-bit integer M. The fraction F / 2^q
// (q = -e) yields one exact digit per step: F *= 10, the digit is F >> q.
// With q at most 60, F * 10 stays below 2^64. Values below 2^-8 have
// q > 60; their fraction is cut to 60 bits with a sticky bit for the lost
// ones, which can misround only a value within 2^-30 of a last-digit tie.
uint64_t fixed_digits(double value, char* digits, int count) {
  uint64_t bits;
  __builtin_memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t mantissa = bits & ((1ull << 52) - 1);
  int exponent = -1074;
  if (biased != 0) {
    mantissa |= 1ull << 52;
    exponent = biased - 1075;
  }

  if (exponent >= 0) {
    for (int i = 0; i < count; ++i) digits[i] = '0';
    return mantissa << exponent;
  }

  int q = -exponent;
  uint64_t integer = q < 64 ? mantissa >> q : 0;
  uint64_t fraction = q < 64 ? mantissa & ((1ull << q) - 1) : mantissa;
  bool sticky = false;
  if (q > 60) {
    const int cut = q - 60;
    if (cut >= 64) {
      sticky = fraction != 0;
      fraction = 0;
    } else {
      sticky = (fraction & ((1ull << cut) - 1)) != 0;
      fraction >>= cut;
    }
    q = 60;
  }
  const uint64_t mask = (1ull << q) - 1;
  for (int i = 0; i < count; ++i) {
    fraction *= 10;
    digits[i] = static_cast<char>('0' + (fraction >> q));
    fraction &= mask;
  }

  const uint64_t half = 1ull << (q - 1);
  const bool last_odd = count > 0 ? (digits[count - 1] - '0') & 1 : integer & 1;
  if (fraction > half || (fraction == half && (sticky || last_odd))) {
    int i = count - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      ++integer;
    }
  }
  return integer;
}

void Formatter::floating(const Conversion& conv, double value) {
  const bool negative = __builtin_signbit(value);
  if (negative) value = -value;
  char prefix[1];
  int prefix_len = 0;
  if (const char sign = sign_of(conv, negative)) prefix[prefix_len++] = sign;

  const bool upper = conv.flags & kUpper;
  if (__builtin_isnan(value) || __builtin_isinf(value)) {
    const char* word = __builtin_isnan(value) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
    Conversion spaces = conv;
    spaces.flags &= ~kZeroPad;
    field(spaces, prefix, prefix_len, 0, word, 3);
    return;
  }

  const int precision = conv.precision >= 0 ? conv.precision : 6;
  const int exact_digits = precision < kMaxFractionDigits ? precision : kMaxFractionDigits;

  // Values past the 64-bit range keep their leading digits; the rest of the
  // integer part prints as zeros.
  int integer_zeros = 0;
  while (value >= 18446744073709551616.0) {
    value /= 10;
    ++integer_zeros;
  }

  char fraction_digits[kMaxFractionDigits];
  uint64_t integer_part = fixed_digits(value, fraction_digits, exact_digits);
  char integer_digits[20];  // 2^64 - 1 has 20 digits
  int integer_len = 0;
  do {
    integer_digits[integer_len++] = static_cast<char>('0' + integer_part % 10);
    integer_part /= 10;
  } while (integer_part != 0);
  const bool point = precision > 0 || (conv.flags & kAlternate);

  // Emitted piece by piece: a field may be far wider than any stack buffer
  // a small thread can spare.
  const int length = prefix_len + integer_len + integer_zeros + (point ? 1 : 0) + precision;
  int zeros = 0;
  if ((conv.flags & kZeroPad) && !(conv.flags & kLeft) && conv.width > length) {
    zeros = conv.width - length;
  }
  const int padding = conv.width > length + zeros ? conv.width - length - zeros : 0;
  if (!(conv.flags & kLeft)) repeat(' ', padding);
  for (int i = 0; i < prefix_len; ++i) put(prefix[i]);
  repeat('0', zeros);
  while (integer_len > 0) put(integer_digits[--integer_len]);
  repeat('0', integer_zeros);
  if (point) put('.');
  for (int i = 0; i < exact_digits; ++i) put(fraction_digits[i]);
  repeat('0', precision - exact_digits);
  if (conv.flags & kLeft) repeat(' ', padding);
}

void Formatter::text(const Conversion& conv, const char* s) {
  if (s == nullptr) s = "(null)";
  int len = 0;
  while (s[len] != '\0' && (conv.precision < 0 || len < conv.precision)) ++len;
  field(conv, nullptr, 0, 0, s, len);
}

uint64_t fetch_unsigned(Length length, va_list& args) {
  switch (length) {
    case Length::kChar: return static_cast<unsigned char>(va_arg(args, unsigned int));
    case Length::kShort: return static_cast<unsigned short>(va_arg(args, unsigned int));
    case Length::kLong: return va_arg(args, unsigned long);
    case Length::kLongLong: return va_arg(args, unsigned long long);
    case Length::kMax: return va_arg(args, uintmax_t);
    case Length::kSize: return va_arg(args, size_t);
    case Length::kPtrdiff: return static_cast<uint64_t>(va_arg(args, ptrdiff_t));
    case Length::kDefault: break;
  }
  return va_arg(args, unsigned int);
}

int64_t fetch_signed(Length length, va_list& args) {
  switch (length) {
    case Length::kChar: return static_cast<signed char>(va_arg(args, int));
    case Length::kShort: return static_cast<short>(va_arg(args, int));
    case Length::kLong: return va_arg(args, long);
    case Length::kLongLong: return va_arg(args, long long);
    case Length::kMax: return va_arg(args, intmax_t);
    case Length::kSize: return static_cast<ptrdiff_t>(va_arg(args, size_t));
    case Length::kPtrdiff: return va_arg(args, ptrdiff_t);
    case Length::kDefault: break;
  }
  return va_arg(args, int);
}

int Formatter::run(const char* format, va_list args) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      put(*p);
      continue;
    }
    ++p;
    Conversion conv;
    for (;; ++p) {
      if (*p == '-') conv.flags |= kLeft;
      else if (*p == '+') conv.flags |= kPlus;
      else if (*p == ' ') conv.flags |= kSpace;
      else if (*p == '#') conv.flags |= kAlternate;
      else if (*p == '0') conv.flags |= kZeroPad;
      else break;
    }
    if (*p == '*') {
      conv.width = va_arg(args, int);
      if (conv.width < 0) {
        conv.flags |= kLeft;
        conv.width = -conv.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') conv.width = conv.width * 10 + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      conv.precision = 0;
      if (*p == '*') {
        conv.precision = va_arg(args, int);
        if (conv.precision < 0) conv.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') conv.precision = conv.precision * 10 + (*p++ - '0');
      }
    }
    switch (*p) {
      case 'h':
        conv.length = (p[1] == 'h') ? (++p, Length::kChar) : Length::kShort;
        ++p;
        break;
      case 'l':
        conv.length = (p[1] == 'l') ? (++p, Length::kLongLong) : Length::kLong;
        ++p;
        break;
      case 'L': conv.length = Length::kLongLong; ++p; break;
      case 'j': conv.length = Length::kMax; ++p; break;
      case 'z': conv.length = Length::kSize; ++p; break;
      case 't': conv.length = Length::kPtrdiff; ++p; break;
      default: break;
    }

    switch (*p) {
      case 'd':
      case 'i': {
        const int64_t v = fetch_signed(conv.length, args);
        const uint64_t magnitude = v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        integer(conv, magnitude, v < 0, 10, true);
        break;
      }
      case 'u': integer(conv, fetch_unsigned(conv.length, args), false, 10); break;
      case 'o': integer(conv, fetch_unsigned(conv.length, args), false, 8); break;
      case 'X': conv.flags |= kUpper; [[fallthrough]];
      case 'x': integer(conv, fetch_unsigned(conv.length, args), false, 16); break;
      case 'p': {
        conv.flags |= kAlternate;
        const auto address = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        if (address == 0) {
          // "0x" with the digit, as for any other address.
          conv.flags &= ~kZeroPad;
          field(conv, "0x", 2, 0, "0", 1);
        } else {
          integer(conv, address, false, 16);
        }
        break;
      }
      case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        field(conv, nullptr, 0, 0, &c, 1);
        break;
      }
      case 's': text(conv, va_arg(args, const char*)); break;
      case 'F':
      case 'E':
      case 'G':
      case 'A': conv.flags |= kUpper; [[fallthrough]];
      case 'f':
      case 'e':
      case 'g':
      case 'a':
        // A long double argument (L) would be read as a double: the firmware
        // has none.
        floating(conv, va_arg(args, double));
        break;
      case 'n': (void)va_arg(args, void*); break;
      case '%': put('%'); break;
      case '\0': return count_;  // a lone % at the end
      default: put(*p); break;
    }
  }
  return count_;
}

}  // namespace

int vformat(Sink sink, void* context, const char* format, va_list args) {
  Formatter formatter(sink, context);
  return formatter.run(format, args);
}

}  // namespace print
