// The true random number generator of the network processor. Its calls run
// no mbedTLS and take no lock, so they may be made from inside a locked
// mbedTLS or PSA call (an entropy poll).
#pragma once

#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// Number of 32-bit words of the TRNG key.
#define SL_SI91X_TRNG_KEY_WORDS 4

// Checks the generator's entropy source. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_trng_entropy(void);

// Programs the generator's key, `key_length` 32-bit words (it must be 4).
// SL_STATUS_NULL_POINTER without a key; SL_STATUS_INVALID_PARAMETER for
// another length. Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_trng_program_key(const uint32_t *trng_key, uint16_t key_length);

// Fills `length` bytes at `random_number` with random bytes (any alignment).
// SL_STATUS_TRNG_DUPLICATE_ENTROPY when the generator has no fresh entropy
// for this draw: nothing is written and a new call may succeed.
// SL_STATUS_NULL_POINTER without a buffer (when length is not 0).
// Thread-safe; not interrupt-safe.
sl_status_t sl_si91x_trng_get_random_num(uint32_t *random_number, uint16_t length);

#ifdef __cplusplus
}
#endif
