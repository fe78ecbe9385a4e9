// The HMAC engine over SHA-1, SHA-256, SHA-384 and SHA-512, keys plain or
// wrapped.
#pragma once

#include <stdint.h>

#include "sl_si91x_crypto.h"
#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// hmac_mode; the digest is 20, 32, 48 or 64 bytes.
#define SL_SI91X_HMAC_SHA_1 1
#define SL_SI91X_HMAC_SHA_256 2
#define SL_SI91X_HMAC_SHA_384 3
#define SL_SI91X_HMAC_SHA_512 4

typedef struct {
  uint32_t key_type;  // SL_SI91X_TRANSPARENT_KEY or SL_SI91X_WRAPPED_KEY
  uint32_t reserved;
  uint32_t key_size;  // bytes at `key`; a wrapped key's padded size, a multiple of 16
  uint32_t key_slot;
  uint32_t wrap_iv_mode;
  uint8_t wrap_iv[SL_SI91X_IV_SIZE];
  const uint8_t *key;
} sl_si91x_hmac_key_config_t;

typedef struct {
  uint8_t hmac_mode;
  uint32_t msg_length;
  const uint8_t *msg;
  sl_si91x_hmac_key_config_t key_config;
} sl_si91x_hmac_config_t;

// Writes the HMAC of the message under the key to `output` (the mode's digest
// length). SL_STATUS_NULL_POINTER for a missing pointer;
// SL_STATUS_INVALID_PARAMETER for an unknown mode or key type, or a wrapped
// key whose size is not a positive multiple of 16.
// Thread-safe once the system has set the mbedTLS lock (sl_si91x_crypto.h);
// not interrupt-safe.
sl_status_t sl_si91x_hmac(const sl_si91x_hmac_config_t *config, uint8_t *output);

#ifdef __cplusplus
}
#endif
