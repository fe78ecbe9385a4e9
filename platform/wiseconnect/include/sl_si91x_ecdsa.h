// The ECDSA engine: signing and verification on P-224 and P-256, the message
// hashed first with SHA-256, SHA-384 or SHA-512, signatures in ASN.1 DER
// (SEQUENCE of the INTEGERs r and s).
#pragma once

#include <stdint.h>

#include "sl_si91x_crypto.h"
#include "sl_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// ecdsa_operation
#define SL_SI91X_ECDSA_GENERATE_SIGN 2
#define SL_SI91X_ECDSA_VERIFY_SIGN 3

// curve_id
#define SL_SI91X_ECC_SECP256R1 7
#define SL_SI91X_ECC_SECP224R1 14

// sha_mode
#define SL_SI91X_ECDSA_SHA_256 1
#define SL_SI91X_ECDSA_SHA_384 2
#define SL_SI91X_ECDSA_SHA_512 3

typedef struct {
  uint32_t key_type;  // of the private key: plain or wrapped
  uint32_t reserved;
  uint32_t key_slot;
  uint32_t wrap_iv_mode;
  uint8_t wrap_iv[SL_SI91X_IV_SIZE];
} sl_si91x_ecdsa_key_config_t;

typedef struct {
  uint8_t ecdsa_operation;
  uint8_t curve_id;
  uint8_t sha_mode;
  // Signing: the raw scalar (28 bytes for P-224, 32 for P-256), or a wrapped
  // key of 32 bytes.
  const uint8_t *private_key;
  uint8_t private_key_length;
  // Verification: the uncompressed point 0x04, X, Y (57 or 65 bytes).
  const uint8_t *public_key;
  uint8_t public_key_length;
  const uint8_t *message;
  uint16_t message_length;
  // Verification: the signature to check. Signing: the capacity of the
  // output on entry, the signature's length on return.
  const uint8_t *signature;
  uint8_t signature_length;
  sl_si91x_ecdsa_key_config_t key_config;
} sl_si91x_ecdsa_config_t;

// Signing: writes the DER signature to `output` (at most 64 bytes for P-224,
// 72 for P-256) and its length to config->signature_length;
// SL_STATUS_WOULD_OVERFLOW when it exceeds the capacity given there.
// Verification: writes one result byte to `output`, 1 when the signature is
// valid for the message and the public key, 0 when it is not (a malformed
// signature included); the status is SL_STATUS_OK either way.
// SL_STATUS_NULL_POINTER for a missing pointer; SL_STATUS_INVALID_PARAMETER
// for an unknown operation, curve or hash, a key of the wrong length, or a
// key that is not on the curve.
// Thread-safe once the system has set the mbedTLS lock (sl_si91x_crypto.h);
// not interrupt-safe.
sl_status_t sl_si91x_ecdsa(sl_si91x_ecdsa_config_t *config, uint8_t *output);

#ifdef __cplusplus
}
#endif
