// TinyCrypt's micro-ECC interface for NIST P-256, as the Matter port's
// crypto backend calls it: key pairs, the random hook, public-key and point
// checks, and the native-form arithmetic (little-endian 32-bit words) that
// SPAKE2+ needs. Our own, over mbedTLS's elliptic-curve code.
//
// Keys and points in bytes are big-endian: a private key 32 bytes, a public
// key 64 bytes (X then Y). Native points are 16 words: X's 8 words, then
// Y's, least significant word first.
//
// Thread-safe: every call works on its own numbers; the curve's one shared
// table is made on first use (by uECC_set_rng, at the stack start, or the
// first call) and only read after. NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TC_CRYPTO_SUCCESS 1
#define TC_CRYPTO_FAIL 0

#define NUM_ECC_WORDS 8
#define NUM_ECC_BYTES (4 * NUM_ECC_WORDS)

typedef uint32_t uECC_word_t;
typedef int8_t wordcount_t;

// The curve's constants in native form.
struct uECC_Curve_t {
  wordcount_t num_words;
  wordcount_t num_bytes;
  int16_t num_n_bits;
  uECC_word_t p[NUM_ECC_WORDS];
  uECC_word_t n[NUM_ECC_WORDS];
  uECC_word_t G[2 * NUM_ECC_WORDS];
  uECC_word_t b[NUM_ECC_WORDS];
};
typedef const struct uECC_Curve_t *uECC_Curve;

// Fills `dest` with `size` random bytes; non-zero means success.
typedef int (*uECC_RNG_Function)(uint8_t *dest, unsigned int size);

// The random source of key generation, signing and blinding. Without one,
// those calls fail.
void uECC_set_rng(uECC_RNG_Function rng_function);
uECC_RNG_Function uECC_get_rng(void);

uECC_Curve uECC_secp256r1(void);
int uECC_curve_private_key_size(uECC_Curve curve);
int uECC_curve_public_key_size(uECC_Curve curve);

// A new key pair. TC_CRYPTO_SUCCESS or TC_CRYPTO_FAIL.
int uECC_make_key(uint8_t *p_public_key, uint8_t *p_private_key, uECC_Curve curve);
// The public key of a private key. TC_CRYPTO_SUCCESS or TC_CRYPTO_FAIL.
int uECC_compute_public_key(const uint8_t *p_private_key, uint8_t *p_public_key, uECC_Curve curve);
// 0 for a point on the curve, a negative number otherwise.
int uECC_valid_public_key(const uint8_t *p_public_key, uECC_Curve curve);
// The X coordinate of private x public. TC_CRYPTO_SUCCESS or TC_CRYPTO_FAIL.
int uECC_shared_secret(const uint8_t *p_public_key, const uint8_t *p_private_key, uint8_t *p_secret, uECC_Curve curve);

// Native form.
void uECC_vli_bytesToNative(uECC_word_t *p_native, const uint8_t *p_bytes, int num_bytes);
void uECC_vli_nativeToBytes(uint8_t *p_bytes, int num_bytes, const uECC_word_t *p_native);
// result = product mod mod; `product` holds 2 x num_words words.
void uECC_vli_mmod(uECC_word_t *result, const uECC_word_t *product, const uECC_word_t *mod, wordcount_t num_words);
// result = left x right mod mod.
void uECC_vli_modMult(uECC_word_t *result, const uECC_word_t *left, const uECC_word_t *right, const uECC_word_t *mod,
                      wordcount_t num_words);
// result = left - right; returns the borrow.
uECC_word_t uECC_vli_sub(uECC_word_t *result, const uECC_word_t *left, const uECC_word_t *right,
                         wordcount_t num_words);
// Whether every word is 0.
uECC_word_t uECC_vli_isZero(const uECC_word_t *vli, wordcount_t num_words);

// 0 for a point on the curve, a negative number otherwise.
int uECC_valid_point(const uECC_word_t *point, uECC_Curve curve);
// result = scalar x point, with the multiplication blinded against side
// channels. TC_CRYPTO_SUCCESS, or TC_CRYPTO_FAIL (an invalid point, a zero
// result, no random source).
int EccPoint_mult_safer(uECC_word_t *result, const uECC_word_t *point, const uECC_word_t *scalar, uECC_Curve curve);
// result = P + Q. TC_CRYPTO_SUCCESS, or TC_CRYPTO_FAIL (an invalid point or
// the point at infinity).
int uECC_point_add(uECC_word_t *result, const uECC_word_t *P, const uECC_word_t *Q, uECC_Curve curve);

#ifdef __cplusplus
}
#endif
