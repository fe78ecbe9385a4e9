// ECDSA on P-256 (TinyCrypt's interface): signatures are r then s, 32
// bytes each, over a hash of `hash_size` bytes.
#pragma once

#include "tinycrypt/ecc.h"

#ifdef __cplusplus
extern "C" {
#endif

// Signs with a random nonce from the random hook. TC_CRYPTO_SUCCESS or
// TC_CRYPTO_FAIL. Thread-safe; NOT interrupt-safe.
int uECC_sign(const uint8_t *p_private_key, const uint8_t *p_message_hash, unsigned p_hash_size,
              uint8_t *p_signature, uECC_Curve curve);
// TC_CRYPTO_SUCCESS for a valid signature, TC_CRYPTO_FAIL otherwise.
// Thread-safe; NOT interrupt-safe.
int uECC_verify(const uint8_t *p_public_key, const uint8_t *p_message_hash, unsigned p_hash_size,
                const uint8_t *p_signature, uECC_Curve curve);

#ifdef __cplusplus
}
#endif
