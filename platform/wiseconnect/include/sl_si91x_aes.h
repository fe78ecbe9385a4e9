// The AES engine: ECB, CBC and CTR, encryption and decryption, with 128-,
// 192- or 256-bit keys given plain or wrapped.
#pragma once

#include <stdint.h>

#include "sl_si91x_crypto.h"
#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// aes_mode
#define SL_SI91X_AES_CBC 1
#define SL_SI91X_AES_ECB 2
#define SL_SI91X_AES_CTR 3

// encrypt_decrypt
#define SL_SI91X_AES_ENCRYPT 1
#define SL_SI91X_AES_DECRYPT 2

#define SL_SI91X_AES_KEY_BUFFER_SIZE 32
// Largest message of one request.
#define SL_SI91X_AES_MAX_DATA_SIZE 1400

typedef struct {
  uint32_t key_type;  // SL_SI91X_TRANSPARENT_KEY or SL_SI91X_WRAPPED_KEY
  uint32_t reserved;
  uint32_t key_size;  // 16, 24 or 32: the size of the plain key
  uint32_t key_slot;
  uint32_t wrap_iv_mode;
  uint8_t wrap_iv[SL_SI91X_IV_SIZE];
  // The plain key (key_size bytes) or the wrapped key (32 bytes).
  uint8_t key_buffer[SL_SI91X_AES_KEY_BUFFER_SIZE];
} sl_si91x_aes_key_config_t;

typedef struct {
  uint8_t aes_mode;
  uint8_t encrypt_decrypt;
  uint16_t msg_length;  // ECB and CBC: a multiple of 16; at most 1400
  const uint8_t *msg;
  const uint8_t *iv;  // 16 bytes for CBC (the IV) and CTR (the first counter block); ECB: unused
  sl_si91x_aes_key_config_t key_config;
} sl_si91x_aes_config_t;

// Runs one request: `output` receives msg_length bytes. SL_STATUS_NULL_POINTER
// for a missing config, output, message (when msg_length is not 0) or IV
// (CBC, CTR); SL_STATUS_INVALID_PARAMETER for an unknown mode, direction, key
// type or key size, or a length the mode cannot take.
// Thread-safe once the system has set the mbedTLS lock (sl_si91x_crypto.h);
// not interrupt-safe.
sl_status_t sl_si91x_aes(const sl_si91x_aes_config_t *config, uint8_t *output);

#ifdef __cplusplus
}
#endif
