// Key wrapping: the network processor encrypts a plain key under its own
// key-encryption key (AES-256-CBC, the request's wrap IV), so that the key can
// be stored outside and later given back to the engines wrapped.
//
// Padding: an AES or ECDSA key (padding 0) is zero-padded to 32 bytes, so its
// wrapped form is always 32 bytes. An HMAC key (padding 1) is zero-padded to
// the next multiple of 16 and the padded size is written back to key_size.
// HMAC pads its key with zeros to the hash's block size anyway, so the padded
// key gives the same MAC as the plain one; a key longer than the block size
// (64 bytes for SHA-1 and SHA-256, 128 for SHA-384 and SHA-512) would not, so
// such a key is taken only when its size is already a multiple of 16.
#pragma once

#include <stdint.h>

#include "sl_si91x_crypto.h"
#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SL_SI91X_WRAP_KEY_BUFFER_SIZE 1400

typedef struct {
  uint32_t key_type;  // SL_SI91X_TRANSPARENT_KEY: the key to wrap is plain
  uint32_t reserved;
  uint32_t key_size;  // bytes in key_buffer; HMAC: the wrapped size on return
  uint32_t key_slot;
  uint32_t wrap_iv_mode;  // SL_SI91X_WRAP_IV_CBC_MODE
  uint8_t wrap_iv[SL_SI91X_IV_SIZE];
  uint8_t padding;        // 1 for an HMAC key, else 0
  uint8_t hmac_sha_mode;  // with padding 1: SL_SI91X_HMAC_SHA_1 .. SL_SI91X_HMAC_SHA_512
  uint8_t key_buffer[SL_SI91X_WRAP_KEY_BUFFER_SIZE];
} sl_si91x_wrap_config_t;

// Wraps the key; `output` receives the wrapped key: 32 bytes, or for an HMAC
// key the padded size written back to config->key_size.
// SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE on a network processor that cannot
// wrap; SL_STATUS_NULL_POINTER for a missing pointer;
// SL_STATUS_INVALID_PARAMETER for a key type other than plain, an IV mode
// other than CBC, a size of 0, an AES or ECDSA key above 32 bytes, an HMAC
// key above 1400 bytes or an unknown HMAC mode, or an HMAC key that padding
// would change (above).
// Thread-safe once the system has set the mbedTLS lock (sl_si91x_crypto.h);
// not interrupt-safe.
sl_status_t sl_si91x_wrap(sl_si91x_wrap_config_t *config, uint8_t *output);

#ifdef __cplusplus
}
#endif
