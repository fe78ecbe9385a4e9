// The crypto layer: keys as heap objects and one small interface to the
// network processor's engines (AES, ECDSA, HMAC, SHA, key wrapping, TRNG),
// plus public-key derivation and certificate requests through PSA/mbedTLS.
//
// Every call runs synchronously on the caller's thread and blocks on the
// network processor: none may be called from an interrupt. Calls keep no
// state between them; a handle belongs to one thread at a time. Null
// arguments and other programming errors are fatal checks; everything else
// comes back as a VunoHalCryptoStatus.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "sl_si91x_aes.h"
#include "sl_si91x_ecdsa.h"
#include "sl_si91x_hmac.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VUNO_HAL_CRYPTO_KEY_DATA_SIZE 996u
// Largest message of one AES request.
#define VUNO_HAL_CRYPTO_AES_MAX_INPUT 1400u
// Largest buffer of one random draw.
#define VUNO_HAL_CRYPTO_RANDOM_MAX 1024u

typedef enum {
  VunoHalCryptoKeyTypeAes128 = 0,
  VunoHalCryptoKeyTypeAes192 = 1,
  VunoHalCryptoKeyTypeAes256 = 2,
  VunoHalCryptoKeyTypeHmacSha1 = 3,
  VunoHalCryptoKeyTypeHmacSha256 = 4,
  VunoHalCryptoKeyTypeHmacSha384 = 5,
  VunoHalCryptoKeyTypeHmacSha512 = 6,
  VunoHalCryptoKeyTypeEcdsaPriv224 = 7,
  VunoHalCryptoKeyTypeEcdsaPriv256 = 8,
  VunoHalCryptoKeyTypeEcdsaPub224 = 9,
  VunoHalCryptoKeyTypeEcdsaPub256 = 10,
  VunoHalCryptoKeyTypeCsrDerEcdsa256 = 11,
  VunoHalCryptoKeyTypeCrtDerEcdsa256 = 12,
  VunoHalCryptoKeyTypeMatterAttestation = 13,
  VunoHalCryptoKeyTypeMatterSetup = 14,
  VunoHalCryptoKeyTypeMatterDeviceInfo = 15,
} VunoHalCryptoKeyType;

typedef enum {
  VunoHalCryptoKeyFlagNone = 0,
  VunoHalCryptoKeyFlagWrap = 1,  // data holds a key wrapped by the NWP
} VunoHalCryptoKeyFlag;

typedef enum {
  VunoHalCryptoStatusOk = 0,
  VunoHalCryptoStatusFail = 1,
  VunoHalCryptoStatusFailWrite = 2,
  VunoHalCryptoStatusStorageFull = 3,
  VunoHalCryptoStatusDuplicate = 4,
  VunoHalCryptoStatusNotFound = 5,
  VunoHalCryptoStatusErrorCrc = 6,
  VunoHalCryptoStatusUnavailable = 7,
  VunoHalCryptoStatusInvalidParameter = 8,
  VunoHalCryptoStatusDriverError = 9,
  VunoHalCryptoStatusErrorAccess = 10,
} VunoHalCryptoStatus;

typedef struct {
  uint32_t type;   // VunoHalCryptoKeyType
  uint32_t flags;  // VunoHalCryptoKeyFlag bits
  uint16_t length;
  uint8_t data[VUNO_HAL_CRYPTO_KEY_DATA_SIZE];
} VunoHalCryptoKey;

typedef enum {
  VunoHalCryptoAesModeCbc = 0,
  VunoHalCryptoAesModeEcb = 1,
  VunoHalCryptoAesModeCtr = 2,
} VunoHalCryptoAesMode;

typedef enum {
  VunoHalCryptoEcdsaModeSha256 = 0,
  VunoHalCryptoEcdsaModeSha384 = 1,
  VunoHalCryptoEcdsaModeSha512 = 2,
} VunoHalCryptoEcdsaMode;

typedef enum {
  VunoHalCryptoHmacShaModeSha1 = 0,
  VunoHalCryptoHmacShaModeSha256 = 1,
  VunoHalCryptoHmacShaModeSha384 = 2,
  VunoHalCryptoHmacShaModeSha512 = 3,
} VunoHalCryptoHmacShaMode;

typedef enum {
  VunoHalCryptoShaModeSha1 = 0,
  VunoHalCryptoShaModeSha256 = 1,
  VunoHalCryptoShaModeSha384 = 2,
  VunoHalCryptoShaModeSha512 = 3,
  VunoHalCryptoShaModeSha244 = 4,  // SHA-224; the enumerator's digits read 244
  VunoHalCryptoShaModeMAX = 5,
} VunoHalCryptoShaMode;

// Operation handles: the engine's request, filled at init, completed per call.
typedef struct {
  sl_si91x_aes_config_t config;
} VunoHalCryptoAes;

typedef struct {
  sl_si91x_ecdsa_config_t config;
} VunoHalCryptoEcdsaSign;

typedef struct {
  sl_si91x_ecdsa_config_t config;
} VunoHalCryptoEcdsaVerify;

typedef struct {
  sl_si91x_hmac_config_t config;
  uint8_t *key_copy;  // owned by the handle, wiped when it goes
} VunoHalCryptoHmac;

// --- Keys ---------------------------------------------------------------
// Thread-safe; not interrupt-safe (heap).

// A new key of `type` with `length` bytes of `data`. InvalidParameter for an
// unknown type, a length above 996, or a length other than the type's
// required one (AES and ECDSA types).
VunoHalCryptoStatus vuno_hal_crypto_key_init_raw(VunoHalCryptoKey **out_key, uint32_t type,
                                                 const uint8_t *data, size_t length);
// A new HMAC key of the type `mode` selects. InvalidParameter above 996 bytes.
VunoHalCryptoStatus vuno_hal_crypto_key_init_hmac(VunoHalCryptoKey **key_out, VunoHalCryptoHmacShaMode mode,
                                                  const uint8_t *data, size_t length);
// Wipes all 996 data bytes, then frees. A null key is fatal.
void vuno_hal_crypto_key_free(VunoHalCryptoKey *key);
// Bit 0 of flags. Thread-safe and interrupt-safe.
bool vuno_hal_crypto_key_is_wrapped(const VunoHalCryptoKey *key);
// "AES-128" ... "Matter Device Info"; "Unknown" otherwise. Thread-safe and
// interrupt-safe.
const char *vuno_hal_crypto_get_key_type_name(uint32_t type);

// --- AES ----------------------------------------------------------------
// Thread-safe per handle (one thread uses a handle at a time); not
// interrupt-safe.

// Allocates a handle into *aes; the key's bytes are copied into it, so the
// key may be freed afterwards. InvalidParameter for a non-AES key or one
// longer than 32 bytes.
VunoHalCryptoStatus vuno_hal_crypto_aes_init(VunoHalCryptoAes **aes, VunoHalCryptoAesMode mode,
                                             const VunoHalCryptoKey *key);
// `output` receives input_length bytes. InvalidParameter for a length that is
// not a multiple of 16 or above 1400, or a missing IV outside ECB.
VunoHalCryptoStatus vuno_hal_crypto_aes_encrypt(VunoHalCryptoAes *handle, const uint8_t *iv,
                                                const uint8_t *input, uint16_t input_length,
                                                uint8_t *output);
VunoHalCryptoStatus vuno_hal_crypto_aes_decrypt(VunoHalCryptoAes *handle, const uint8_t *iv,
                                                const uint8_t *input, uint16_t input_length,
                                                uint8_t *output);
// Wipes the handle (it holds a copy of the key) and frees it.
void vuno_hal_crypto_aes_deinit(VunoHalCryptoAes *handle);

// --- ECDSA --------------------------------------------------------------
// Thread-safe per handle; not interrupt-safe. The handles point into the
// key: the key must outlive them.

VunoHalCryptoStatus vuno_hal_crypto_ecdsa_sign_init(VunoHalCryptoEcdsaSign **handle_out,
                                                    VunoHalCryptoEcdsaMode mode,
                                                    const VunoHalCryptoKey *key);
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_verify_init(VunoHalCryptoEcdsaVerify **handle_out,
                                                      VunoHalCryptoEcdsaMode mode,
                                                      const VunoHalCryptoKey *key);
// *output_length: the capacity of `output` on entry (at most 255), the DER
// signature's length on success.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_sign(VunoHalCryptoEcdsaSign *handle, const uint8_t *input,
                                               uint16_t input_length, uint8_t *output,
                                               size_t *output_length);
// Ok when the signature is valid, Fail when it is not, DriverError when the
// engine failed.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_verify(VunoHalCryptoEcdsaVerify *handle, const uint8_t *input,
                                                 uint16_t input_length, const uint8_t *signature,
                                                 uint16_t signature_length);
void vuno_hal_crypto_ecdsa_sign_deinit(VunoHalCryptoEcdsaSign *handle);
void vuno_hal_crypto_ecdsa_verify_deinit(VunoHalCryptoEcdsaVerify *handle);

// --- HMAC and SHA -------------------------------------------------------
// Thread-safe (HMAC: per handle); not interrupt-safe.

// The handle copies the key's bytes; the key may be freed afterwards.
VunoHalCryptoStatus vuno_hal_crypto_hmac_init(VunoHalCryptoHmac **handle_out, const VunoHalCryptoKey *key);
// InvalidParameter unless output_length is the mode's digest length.
VunoHalCryptoStatus vuno_hal_crypto_hmac_digest(VunoHalCryptoHmac *handle, const uint8_t *input,
                                                uint16_t input_length, uint8_t *output,
                                                size_t output_length);
// Wipes and frees the key copy, then the handle.
void vuno_hal_crypto_hmac_deinit(VunoHalCryptoHmac *handle);
// One buffer's digest. A mode above 4, a null message, a length of 0 or a
// null digest is fatal; InvalidParameter unless digest_length is the mode's.
VunoHalCryptoStatus vuno_hal_crypto_sha(VunoHalCryptoShaMode sha_mode, const uint8_t *msg, uint16_t msg_length,
                                        uint8_t *digest, size_t digest_length);

// --- Key wrapping ---------------------------------------------------------
// Thread-safe; not interrupt-safe.

// A new key holding `key` wrapped by the NWP. InvalidParameter for a key
// already wrapped, above 1400 bytes, or whose wrapped form would not fit a
// key's 996 data bytes; Unavailable on an NWP that cannot wrap.
VunoHalCryptoStatus vuno_hal_crypto_wrap_key(const VunoHalCryptoKey *key, VunoHalCryptoKey **wrapped_key_out);
// Wraps a zero AES-128 key: Ok, Unavailable or DriverError.
VunoHalCryptoStatus vuno_hal_crypto_is_key_wrapping_supported(void);

// --- Random numbers -------------------------------------------------------
// Thread-safe; not interrupt-safe.

// 1 to 1024 bytes from the NWP's TRNG (other sizes are fatal).
VunoHalCryptoStatus vuno_hal_crypto_gen_random_buf(uint8_t *buf, size_t size);
// A random key of types 0..8.
VunoHalCryptoStatus vuno_hal_crypto_gen_random_key(VunoHalCryptoKey **key_out, uint32_t type);

// --- Public keys and certificate requests (PSA) ---------------------------
// Thread-safe (PSA use is serialised by the layer's mbedTLS lock); not
// interrupt-safe.

// The uncompressed public point of a plain P-224 or P-256 private key.
VunoHalCryptoStatus vuno_hal_crypto_gen_asymmetric_pub_key(const VunoHalCryptoKey *priv_key,
                                                           VunoHalCryptoKey **pub_key_out);
// A DER certificate request signed by a plain P-256 key, for `subject_name`
// ("CN=...,O=..."). InvalidParameter when the DER exceeds 996 bytes.
VunoHalCryptoStatus vuno_hal_crypto_gen_csr_der_ecdsa256(const VunoHalCryptoKey *priv_key,
                                                         VunoHalCryptoKey **csr_der_key_out,
                                                         const char *subject_name);

// --- mbedTLS platform -----------------------------------------------------

// The TLS library's platform set-up, once on "Init": mbedTLS allocates from
// the firmware heap, and one mutex serialises every mbedTLS and PSA use of
// the layer and of the NWP's engines. Not thread-safe (once, at start);
// not interrupt-safe.
void sl_mbedtls_init(void);
// Take and give back the mbedTLS lock; nothing before sl_mbedtls_init.
// Thread-safe; not interrupt-safe.
void vuno_hal_crypto_mbedtls_lock(void);
void vuno_hal_crypto_mbedtls_unlock(void);

#ifdef __cplusplus
}
#endif
