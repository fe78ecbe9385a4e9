// Hex-text decoding for command arguments.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// 0-9, A-F and a-f give 0..15 in `*nibble`; anything else gives false and
// leaves `*nibble` unchanged. A null `nibble` is fatal.
// Thread-safe and interrupt-safe.
bool hex_char_to_hex_nibble(char c, uint8_t* nibble);

// Both characters must be hex digits; then `*value` = hi * 16 + low,
// otherwise false and `*value` unchanged. A null `value` is fatal.
// Thread-safe and interrupt-safe.
bool hex_char_to_uint8(char hi, char low, uint8_t* value);

// Decodes the text of `string` two characters per byte into `bytes` (a last
// odd character is ignored), at most `bytes_count` bytes; pairs beyond that
// are ignored. `*bytes_written` (if not null) is set to 0 first and counts
// the bytes written. Stops at the first invalid pair with false. True only
// when at least one byte was decoded and no pair failed, so an empty text
// or a `bytes_count` of 0 gives false. A null string or buffer is fatal.
// Thread-safe as long as no other thread changes `string`; not
// interrupt-safe (strings belong to threads).
bool hex_string_to_bytes(const VunoString* string, uint8_t* bytes, size_t bytes_count,
                         size_t* bytes_written);

#ifdef __cplusplus
}
#endif
