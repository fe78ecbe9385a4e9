// Strict integer parsing for command arguments and configuration texts.
//
// Rules: leading white space (9..13 and space) is skipped; one optional
// sign; then a prefix, always consumed: "0x"/"0X" (base 16), "0b"/"0B"
// (base 2, except in base 16 where these are digits), a single "0" (base 8),
// or none (base 10). With `base` 0 the prefix chooses the base; otherwise
// `base` stands. Digits are 0-9 and letters (a/A = 10 ... z/Z = 35); the
// first character that is no digit of the base ends the number. A lone "0"
// parses as 0; no digit otherwise is an AbsentError.
//
// On success `*out` (if not null) receives the value and `*end` (if not
// null) the first character not consumed. On an error neither is written.
// All calls are thread-safe and interrupt-safe (they touch only their
// arguments).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  StrintParseNoError = 0,
  StrintParseSignError = 1,      // a second sign, or a minus for an unsigned type
  StrintParseAbsentError = 2,    // no digits
  StrintParseOverflowError = 3,  // the value does not fit the type
} StrintParseError;

StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base);
StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base);
StrintParseError strint_to_uint16(const char* str, char** end, uint16_t* out, uint8_t base);
StrintParseError strint_to_uint8(const char* str, char** end, uint8_t* out, uint8_t base);
StrintParseError strint_to_int8(const char* str, char** end, int8_t* out, uint8_t base);

#ifdef __cplusplus
}
#endif
