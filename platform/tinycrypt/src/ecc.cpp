// micro-ECC on P-256 over mbedTLS (see tinycrypt/ecc.h).
#include <string.h>

#include "curve.h"

namespace tinycrypt {
namespace {

// Carries out micro-ECC's P-256 calls with mbedTLS. Input in bytes or native words is converted to
// mbedTLS numbers and points, checked, computed on, and converted back, with Mpi and Point
// releasing the temporaries on every return path. Three things are shared: the random hook, the
// group, and the flag that says the group has been set up. The curve argument is ignored by the
// calls that compute on points or keys, which work on P-256 whatever is passed.
uECC_RNG_Function sRng = nullptr;
mbedtls_ecp_group sGroup;
bool sGroupReady = false;

// P-256's constants, least significant word first.
constexpr uECC_Curve_t kSecp256r1 = {
    NUM_ECC_WORDS,
    NUM_ECC_BYTES,
    256,
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0x00000000, 0x00000000, 0x00000001, 0xFFFFFFFF},
    {0xFC632551, 0xF3B9CAC2, 0xA7179E84, 0xBCE6FAAD, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF},
    {0xD898C296, 0xF4A13945, 0x2DEB33A0, 0x77037D81, 0x63A440F2, 0xF8BCE6E5, 0xE12C4247, 0x6B17D1F2,
     0x37BF51F5, 0xCBB64068, 0x6B315ECE, 0x2BCE3357, 0x7C0F9E16, 0x8EE7EB4A, 0xFE1A7F9B, 0x4FE342E2},
    {0x27D2604B, 0x3BCE3C3E, 0xCC53B0F6, 0x651D06B0, 0x769886BC, 0xB3EBBD55, 0xAA3A93E7, 0x5AC635D8},
};

// Bridges two opposite conventions: the installed hook reports success as non-zero, while mbedTLS
// expects 0 for success. A missing hook becomes an error code instead of a call through null.
int rng_adapter(void *, unsigned char *out, size_t length) {
  if (sRng == nullptr) return MBEDTLS_ERR_ECP_RANDOM_FAILED;
  return sRng(out, static_cast<unsigned int>(length)) != 0 ? 0 : MBEDTLS_ERR_ECP_RANDOM_FAILED;
}

}  // namespace

const mbedtls_ecp_group &group() {
  if (!sGroupReady) {
    mbedtls_ecp_group_init(&sGroup);
    mbedtls_ecp_group_load(&sGroup, MBEDTLS_ECP_DP_SECP256R1);
    // The first multiplication of the generator makes its table; after it
    // the group is only read.
    Mpi one;
    Point warm;
    // The scalar is 1, so the product is just the generator again and is dropped; the call matters
    // for what it stores in the group.
    mbedtls_mpi_lset(&one.value, 1);
    mbedtls_ecp_mul(&sGroup, &warm.value, &one.value, &sGroup.G, nullptr, nullptr);
    sGroupReady = true;
  }
  return sGroup;
}

int (*rng_or_null())(void *, unsigned char *, size_t) { return sRng != nullptr ? rng_adapter : nullptr; }

// Z = 1 marks X and Y as affine coordinates; a freshly initialised point has Z = 0, which mbedTLS
// takes as the point at infinity. Nothing here tests that the point is on the curve, so callers
// must do so or use an mbedTLS call that does.
bool read_point_bytes(mbedtls_ecp_point &point, const uint8_t *xy) {
  return mbedtls_mpi_read_binary(&point.X, xy, NUM_ECC_BYTES) == 0 &&
         mbedtls_mpi_read_binary(&point.Y, xy + NUM_ECC_BYTES, NUM_ECC_BYTES) == 0 && mbedtls_mpi_lset(&point.Z, 1) == 0;
}

// X and Y are written as they stand, so the point must already be affine, as mbedtls_ecp_mul
// leaves its result. Short coordinates are padded with leading zeros to 32 bytes.
bool write_point_bytes(const mbedtls_ecp_point &point, uint8_t *xy) {
  return mbedtls_mpi_write_binary(&point.X, xy, NUM_ECC_BYTES) == 0 &&
         mbedtls_mpi_write_binary(&point.Y, xy + NUM_ECC_BYTES, NUM_ECC_BYTES) == 0;
}

// Goes through big-endian bytes, the form mbedtls_mpi_read_binary takes. The buffer holds 64
// bytes, so `words` may be at most 16, which is the double-width product of uECC_vli_mmod with
// 8-word operands.
bool read_native(mbedtls_mpi &number, const uECC_word_t *native, int words) {
  uint8_t bytes[4 * 2 * NUM_ECC_WORDS];
  uECC_vli_nativeToBytes(bytes, 4 * words, native);
  const bool ok = mbedtls_mpi_read_binary(&number, bytes, 4 * words) == 0;
  memset(bytes, 0, sizeof bytes);
  return ok;
}

bool write_native(const mbedtls_mpi &number, uECC_word_t *native, int words) {
  uint8_t bytes[4 * 2 * NUM_ECC_WORDS];
  // Fails when the number needs more than 4 * words bytes, and then `native` is left as it was.
  if (mbedtls_mpi_write_binary(&number, bytes, 4 * words) != 0) return false;
  uECC_vli_bytesToNative(native, bytes, 4 * words);
  memset(bytes, 0, sizeof bytes);
  return true;
}

bool read_point_native(mbedtls_ecp_point &point, const uECC_word_t *native) {
  return read_native(point.X, native, NUM_ECC_WORDS) && read_native(point.Y, native + NUM_ECC_WORDS, NUM_ECC_WORDS) &&
         mbedtls_mpi_lset(&point.Z, 1) == 0;
}

bool write_point_native(const mbedtls_ecp_point &point, uECC_word_t *native) {
  return write_native(point.X, native, NUM_ECC_WORDS) && write_native(point.Y, native + NUM_ECC_WORDS, NUM_ECC_WORDS);
}

}  // namespace tinycrypt

using tinycrypt::group;
using tinycrypt::Mpi;
using tinycrypt::Point;

extern "C" {

void uECC_set_rng(uECC_RNG_Function rng_function) {
  // Null is accepted and removes the hook, after which uECC_make_key and uECC_sign fail at once.
  tinycrypt::sRng = rng_function;
  (void)group();
}

uECC_RNG_Function uECC_get_rng(void) { return tinycrypt::sRng; }

uECC_Curve uECC_secp256r1(void) { return &tinycrypt::kSecp256r1; }
int uECC_curve_private_key_size(uECC_Curve curve) { return curve->num_bytes; }
int uECC_curve_public_key_size(uECC_Curve curve) { return 2 * curve->num_bytes; }

int uECC_make_key(uint8_t *p_public_key, uint8_t *p_private_key, uECC_Curve) {
  if (tinycrypt::sRng == nullptr) return TC_CRYPTO_FAIL;
  Mpi d;
  Point q;
  // The cast is needed because mbedTLS takes a non-const group for multiplication, where it may
  // store a generator table.
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  if (mbedtls_ecp_gen_keypair(&grp, &d.value, &q.value, tinycrypt::rng_or_null(), nullptr) != 0) return TC_CRYPTO_FAIL;
  if (mbedtls_mpi_write_binary(&d.value, p_private_key, NUM_ECC_BYTES) != 0) return TC_CRYPTO_FAIL;
  return tinycrypt::write_point_bytes(q.value, p_public_key) ? TC_CRYPTO_SUCCESS : TC_CRYPTO_FAIL;
}

int uECC_compute_public_key(const uint8_t *p_private_key, uint8_t *p_public_key, uECC_Curve) {
  Mpi d;
  Point q;
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  if (mbedtls_mpi_read_binary(&d.value, p_private_key, NUM_ECC_BYTES) != 0) return TC_CRYPTO_FAIL;
  // Accepts private keys from 1 to n - 1, so an all-zero key or one equal to the group order is
  // refused before the multiplication.
  if (mbedtls_ecp_check_privkey(&grp, &d.value) != 0) return TC_CRYPTO_FAIL;
  if (mbedtls_ecp_mul(&grp, &q.value, &d.value, &grp.G, tinycrypt::rng_or_null(), nullptr) != 0) return TC_CRYPTO_FAIL;
  return tinycrypt::write_point_bytes(q.value, p_public_key) ? TC_CRYPTO_SUCCESS : TC_CRYPTO_FAIL;
}

int uECC_valid_public_key(const uint8_t *p_public_key, uECC_Curve) {
  Point q;
  if (!tinycrypt::read_point_bytes(q.value, p_public_key)) return -1;
  // The two negative codes tell the stages apart: -1 when the coordinates could not be read, -2
  // when they were read but are not a valid point of the curve.
  return mbedtls_ecp_check_pubkey(&group(), &q.value) == 0 ? 0 : -2;
}

int uECC_shared_secret(const uint8_t *p_public_key, const uint8_t *p_private_key, uint8_t *p_secret, uECC_Curve) {
  Mpi d;
  Point q, r;
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  // The peer's point is checked before the private key is used, since a point off the curve would
  // put the multiplication in a different group.
  if (!tinycrypt::read_point_bytes(q.value, p_public_key) || mbedtls_ecp_check_pubkey(&grp, &q.value) != 0) {
    return TC_CRYPTO_FAIL;
  }
  if (mbedtls_mpi_read_binary(&d.value, p_private_key, NUM_ECC_BYTES) != 0 ||
      mbedtls_ecp_check_privkey(&grp, &d.value) != 0) {
    return TC_CRYPTO_FAIL;
  }
  if (mbedtls_ecp_mul(&grp, &r.value, &d.value, &q.value, tinycrypt::rng_or_null(), nullptr) != 0) return TC_CRYPTO_FAIL;
  // The secret is the raw X coordinate at a fixed 32 bytes, leading zeros kept, with no hash
  // applied.
  return mbedtls_mpi_write_binary(&r.value.X, p_secret, NUM_ECC_BYTES) == 0 ? TC_CRYPTO_SUCCESS : TC_CRYPTO_FAIL;
}

void uECC_vli_bytesToNative(uECC_word_t *p_native, const uint8_t *p_bytes, int num_bytes) {
  // The words are cleared first because the loop below ORs bytes into them. The count rounds up,
  // so 5 bytes clear 2 words.
  for (int i = 0; i < (num_bytes + 3) / 4; ++i) p_native[i] = 0;
  for (int i = 0; i < num_bytes; ++i) {
    // Walks from the last byte, the least significant: bytes 01 02 03 04 become the word
    // 0x01020304, with 04 placed at shift 0 and 01 at shift 24.
    p_native[i / 4] |= static_cast<uECC_word_t>(p_bytes[num_bytes - 1 - i]) << (8 * (i % 4));
  }
}

void uECC_vli_nativeToBytes(uint8_t *p_bytes, int num_bytes, const uECC_word_t *p_native) {
  for (int i = 0; i < num_bytes; ++i) p_bytes[num_bytes - 1 - i] = static_cast<uint8_t>(p_native[i / 4] >> (8 * (i % 4)));
}

void uECC_vli_mmod(uECC_word_t *result, const uECC_word_t *product, const uECC_word_t *mod, wordcount_t num_words) {
  Mpi a, m, r;
  // The operands are copied into mbedTLS numbers before the result is written, so `result` may be
  // the same array as an input.
  tinycrypt::read_native(a.value, product, 2 * num_words);
  tinycrypt::read_native(m.value, mod, num_words);
  mbedtls_mpi_mod_mpi(&r.value, &a.value, &m.value);
  tinycrypt::write_native(r.value, result, num_words);
}

void uECC_vli_modMult(uECC_word_t *result, const uECC_word_t *left, const uECC_word_t *right, const uECC_word_t *mod,
                      wordcount_t num_words) {
  Mpi a, b, m, p, r;
  tinycrypt::read_native(a.value, left, num_words);
  tinycrypt::read_native(b.value, right, num_words);
  tinycrypt::read_native(m.value, mod, num_words);
  mbedtls_mpi_mul_mpi(&p.value, &a.value, &b.value);
  mbedtls_mpi_mod_mpi(&r.value, &p.value, &m.value);
  tinycrypt::write_native(r.value, result, num_words);
}

uECC_word_t uECC_vli_sub(uECC_word_t *result, const uECC_word_t *left, const uECC_word_t *right,
                         wordcount_t num_words) {
  uint64_t borrow = 0;
  for (wordcount_t i = 0; i < num_words; ++i) {
    const uint64_t difference = static_cast<uint64_t>(left[i]) - right[i] - borrow;
    result[i] = static_cast<uECC_word_t>(difference);
    // A negative difference wraps in 64 bits and sets bit 32. For 0 - 1 the word stored is
    // 0xFFFFFFFF and the borrow is 1, which the next word subtracts. A final borrow of 1 means
    // left was smaller than right.
    borrow = (difference >> 32) & 1u;
  }
  return static_cast<uECC_word_t>(borrow);
}

uECC_word_t uECC_vli_isZero(const uECC_word_t *vli, wordcount_t num_words) {
  uECC_word_t bits = 0;
  // ORs the whole array together without stopping at the first non-zero word, so the number of
  // steps does not depend on the value.
  for (wordcount_t i = 0; i < num_words; ++i) bits |= vli[i];
  return bits == 0;
}

int uECC_valid_point(const uECC_word_t *point, uECC_Curve) {
  Point p;
  if (!tinycrypt::read_point_native(p.value, point)) return -1;
  return mbedtls_ecp_check_pubkey(&group(), &p.value) == 0 ? 0 : -2;
}

int EccPoint_mult_safer(uECC_word_t *result, const uECC_word_t *point, const uECC_word_t *scalar, uECC_Curve) {
  Point p, r;
  Mpi m;
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  if (!tinycrypt::read_point_native(p.value, point) || !tinycrypt::read_native(m.value, scalar, NUM_ECC_WORDS)) {
    return TC_CRYPTO_FAIL;
  }
  // The generator is passed as the group's own point so that its table is
  // used.
  const bool is_generator = mbedtls_ecp_point_cmp(&p.value, &grp.G) == 0;
  // mbedtls_ecp_mul itself rejects a point off the curve and a scalar outside 1 to n - 1, which is
  // why neither is checked separately above.
  if (mbedtls_ecp_mul(&grp, &r.value, &m.value, is_generator ? &grp.G : &p.value, tinycrypt::rng_or_null(), nullptr) !=
      0) {
    return TC_CRYPTO_FAIL;
  }
  if (mbedtls_ecp_is_zero(&r.value)) return TC_CRYPTO_FAIL;
  return tinycrypt::write_point_native(r.value, result) ? TC_CRYPTO_SUCCESS : TC_CRYPTO_FAIL;
}

int uECC_point_add(uECC_word_t *result, const uECC_word_t *P, const uECC_word_t *Q, uECC_Curve) {
  Point p, q, r;
  Mpi one;
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  mbedtls_mpi_lset(&one.value, 1);
  if (!tinycrypt::read_point_native(p.value, P) || !tinycrypt::read_point_native(q.value, Q)) return TC_CRYPTO_FAIL;
  if (mbedtls_ecp_check_pubkey(&grp, &p.value) != 0 || mbedtls_ecp_check_pubkey(&grp, &q.value) != 0) {
    return TC_CRYPTO_FAIL;
  }
  // Addition is expressed as 1 x P + 1 x Q, using mbedTLS's combined multiply-and-add.
  if (mbedtls_ecp_muladd(&grp, &r.value, &one.value, &p.value, &one.value, &q.value) != 0) return TC_CRYPTO_FAIL;
  // P plus its own negative gives the point at infinity, which has no X and Y to store in the
  // 16-word form.
  if (mbedtls_ecp_is_zero(&r.value)) return TC_CRYPTO_FAIL;
  return tinycrypt::write_point_native(r.value, result) ? TC_CRYPTO_SUCCESS : TC_CRYPTO_FAIL;
}

}  // extern "C"
