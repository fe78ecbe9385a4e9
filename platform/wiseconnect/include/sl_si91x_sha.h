// The hash engine: SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512 of one buffer.
#pragma once

#include <stdint.h>

#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// sha_mode; the digest is 20, 32, 48, 64 or 28 bytes.
#define SL_SI91X_SHA_1 1
#define SL_SI91X_SHA_256 2
#define SL_SI91X_SHA_384 3
#define SL_SI91X_SHA_512 4
#define SL_SI91X_SHA_224 5

// Writes the digest of `msg_length` bytes at `msg` to `digest`.
// SL_STATUS_NULL_POINTER for a missing message (when msg_length is not 0) or
// digest; SL_STATUS_INVALID_PARAMETER for an unknown mode.
// Thread-safe once the system has set the mbedTLS lock (sl_si91x_crypto.h);
// not interrupt-safe.
sl_status_t sl_si91x_sha(uint8_t sha_mode, const uint8_t *msg, uint16_t msg_length,
                         uint8_t *digest);

#ifdef __cplusplus
}
#endif
