// The standard CRC-32 (reflected, polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF), as used for the key store's slot check.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Continues the CRC-32 `crc` over `size` bytes of `buffer`. Start with 0 and
// pass the previous result to continue: the CRC over A then B equals the
// CRC over B continued from the CRC over A. A size of 0 returns `crc`.
// Thread-safe and interrupt-safe (touches only its arguments).
uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size);

#ifdef __cplusplus
}
#endif
