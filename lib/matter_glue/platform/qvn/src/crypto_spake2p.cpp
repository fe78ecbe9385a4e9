// SPAKE2+'s P-256 primitives: points and scalars in micro-ECC's native
// form in the exchange's context, multiplications with the blinded
// (side-channel-safe) multiplication, hashing and MACs on mbedTLS.
#include <string.h>

#include "matter/crypto/spake2p.h"
#include "tinycrypt/ecc.h"

namespace chip {
namespace Crypto {
namespace {

// With 8 words of 4 bytes to a coordinate, a point is 16 words or 64 bytes, and a scalar is 32
// bytes.
constexpr size_t kPointWords = 2 * NUM_ECC_WORDS;
constexpr size_t kPointBytes = 4 * kPointWords;
constexpr size_t kScalarBytes = 4 * NUM_ECC_WORDS;

// The context's slots: seven points, then four scalars.
enum PointSlot { kM, kN, kX, kY, kL, kZ, kV, kPointSlots };
enum ScalarSlot { kW0, kW1, kXY, kTemp, kScalarSlots };
// Seven points and four scalars need 7 * 64 + 4 * 32 = 576 bytes. Adding a slot raises this total,
// and the build fails if the context is then too small.
static_assert(kPointSlots * kPointBytes + kScalarSlots * kScalarBytes <= sizeof(Spake2pOpaqueContext),
              "the slots fit the context");

uECC_word_t *PointAt(Spake2pOpaqueContext &context, PointSlot slot) {
  return reinterpret_cast<uECC_word_t *>(context.mOpaque + slot * kPointBytes);
}
// Scalars start after all the points: kXY, slot 2, lies at 448 + 2 * 32 = 512.
uECC_word_t *ScalarAt(Spake2pOpaqueContext &context, ScalarSlot slot) {
  return reinterpret_cast<uECC_word_t *>(context.mOpaque + kPointSlots * kPointBytes + slot * kScalarBytes);
}

const uECC_word_t *Native(const void *p) { return static_cast<const uECC_word_t *>(p); }
uECC_word_t *Native(void *p) { return static_cast<uECC_word_t *>(p); }

}  // namespace

// Wipes the points, scalars, derived keys and running hash, then returns to PREINIT. The slot
// pointers are left as they are, but they now point to zeros.
void Spake2p_P256_SHA256_HKDF_HMAC::Clear() {
  ClearSecretData(mSpake2pContext.mOpaque, sizeof mSpake2pContext.mOpaque);
  ClearSecretData(Kcab, sizeof Kcab);
  ClearSecretData(Kae, sizeof Kae);
  mSha256.Clear();
  state = State::PREINIT;
}

// Must run before the point and scalar members are used, since it aims them at their slots. They
// point into this object's own context, so a bytewise copy of the object would still refer to the
// original's slots.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::InitImpl() {
  ClearSecretData(mSpake2pContext.mOpaque, sizeof mSpake2pContext.mOpaque);
  ReturnErrorOnFailure(mSha256.Begin());
  M = PointAt(mSpake2pContext, kM);
  N = PointAt(mSpake2pContext, kN);
  X = PointAt(mSpake2pContext, kX);
  Y = PointAt(mSpake2pContext, kY);
  L = PointAt(mSpake2pContext, kL);
  Z = PointAt(mSpake2pContext, kZ);
  V = PointAt(mSpake2pContext, kV);
  w0 = ScalarAt(mSpake2pContext, kW0);
  w1 = ScalarAt(mSpake2pContext, kW1);
  xy = ScalarAt(mSpake2pContext, kXY);
  tempbn = ScalarAt(mSpake2pContext, kTemp);
  // G is the library's own curve constant, not a slot, so it must never be written to.
  G = uECC_secp256r1()->G;
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::Hash(const uint8_t *in, size_t in_len) {
  return mSha256.AddData(ByteSpan(in, in_len));
}

// Ends the transcript hash; more input needs a new Begin, which InitImpl performs.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::HashFinalize(MutableByteSpan &out_span) { return mSha256.Finish(out_span); }

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::KDF(const uint8_t *secret, size_t secret_length, const uint8_t *salt,
                                              size_t salt_length, const uint8_t *info, size_t info_length,
                                              uint8_t *out, size_t out_length) {
  HKDF_sha hkdf;
  return hkdf.HKDF_SHA256(secret, secret_length, salt, salt_length, info, info_length, out, out_length);
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::Mac(const uint8_t *key, size_t key_len, const uint8_t *in, size_t in_len,
                                              MutableByteSpan &out_span) {
  VerifyOrReturnError(out_span.size() >= kSHA256_Hash_Length, CHIP_ERROR_BUFFER_TOO_SMALL);
  HMAC_sha hmac;
  ReturnErrorOnFailure(hmac.HMAC_SHA256(key, key_len, in, in_len, out_span.data(), kSHA256_Hash_Length));
  out_span.reduce_size(kSHA256_Hash_Length);
  return CHIP_NO_ERROR;
}

// Recomputes the MAC and compares it in constant time. A mismatch gives CHIP_ERROR_INTERNAL, the
// same code as a failed computation, so a caller cannot tell them apart.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::MacVerify(const uint8_t *key, size_t key_len, const uint8_t *mac,
                                                    size_t mac_len, const uint8_t *in, size_t in_len) {
  VerifyOrReturnError(mac != nullptr && mac_len == kSHA256_Hash_Length, CHIP_ERROR_INVALID_ARGUMENT);
  uint8_t computed[kSHA256_Hash_Length];
  MutableByteSpan span(computed);
  ReturnErrorOnFailure(Mac(key, key_len, in, in_len, span));
  return IsBufferContentEqualConstantTime(mac, computed, kSHA256_Hash_Length) ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

// Reads a big-endian number of up to 64 bytes and reduces it modulo the group order n, so the
// stored scalar is always below n. Input longer than 32 bytes is thus folded, not cut off.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::FELoad(const uint8_t *in, size_t in_len, void *fe) {
  VerifyOrReturnError(in != nullptr && in_len <= 2 * kScalarBytes, CHIP_ERROR_INVALID_ARGUMENT);
  uECC_word_t wide[2 * NUM_ECC_WORDS];
  uECC_vli_bytesToNative(wide, in, static_cast<int>(in_len));
  // The reduction reads all 16 words, but the conversion fills only those the input covers. For 40
  // bytes, (40 + 3) / 4 = 10, so words 10 to 15 are zeroed here.
  for (size_t i = (in_len + 3) / 4; i < 2 * NUM_ECC_WORDS; ++i) wide[i] = 0;
  uECC_vli_mmod(Native(fe), wide, uECC_secp256r1()->n, NUM_ECC_WORDS);
  ClearSecretData(reinterpret_cast<uint8_t *>(wide), sizeof wide);
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::FEWrite(const void *fe, uint8_t *out, size_t out_len) {
  VerifyOrReturnError(out != nullptr && out_len >= kScalarBytes, CHIP_ERROR_INVALID_ARGUMENT);
  // Writes exactly 32 big-endian bytes, with leading zeros for small values; any space beyond them
  // is left untouched.
  uECC_vli_nativeToBytes(out, kScalarBytes, Native(fe));
  return CHIP_NO_ERROR;
}

// Borrows key generation to get a random scalar from 1 to n - 1. The public key is not used.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::FEGenerate(void *fe) {
  uint8_t publicKey[2 * kScalarBytes];
  uint8_t privateKey[kScalarBytes];
  const int ok = uECC_make_key(publicKey, privateKey, uECC_secp256r1());
  if (ok == TC_CRYPTO_SUCCESS) uECC_vli_bytesToNative(Native(fe), privateKey, kScalarBytes);
  // Wiped before the result is returned, on failure as well.
  ClearSecretData(privateKey, sizeof privateKey);
  return ok == TC_CRYPTO_SUCCESS ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

// Scalars multiply modulo the group order n; the field prime p is for coordinates, as in
// PointInvert.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::FEMul(void *fer, const void *fe1, const void *fe2) {
  uECC_vli_modMult(Native(fer), Native(fe1), Native(fe2), uECC_secp256r1()->n, NUM_ECC_WORDS);
  return CHIP_NO_ERROR;
}

// Checks only the length of 65 bytes and the 0x04 marker. Whether the point lies on the curve is
// for PointIsValid to decide, so call that for points received from a peer.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointLoad(const uint8_t *in, size_t in_len, void *R) {
  VerifyOrReturnError(in != nullptr && in_len == kP256_Point_Length && in[0] == 0x04, CHIP_ERROR_INVALID_ARGUMENT);
  uECC_vli_bytesToNative(Native(R), in + 1, kScalarBytes);
  // Y goes directly after X, 8 words further on, which is the layout the library expects of a
  // point.
  uECC_vli_bytesToNative(Native(R) + NUM_ECC_WORDS, in + 1 + kScalarBytes, kScalarBytes);
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointWrite(const void *R, uint8_t *out, size_t out_len) {
  VerifyOrReturnError(out != nullptr && out_len >= kP256_Point_Length, CHIP_ERROR_INVALID_ARGUMENT);
  out[0] = 0x04;
  uECC_vli_nativeToBytes(out + 1, kScalarBytes, Native(R));
  uECC_vli_nativeToBytes(out + 1 + kScalarBytes, kScalarBytes, Native(R) + NUM_ECC_WORDS);
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointMul(void *R, const void *P1, const void *fe1) {
  // The product goes to a local first, so R may be the same point as P1 and keeps its value on
  // failure.
  uECC_word_t result[kPointWords];
  if (EccPoint_mult_safer(result, Native(P1), Native(fe1), uECC_secp256r1()) != TC_CRYPTO_SUCCESS) {
    return CHIP_ERROR_INTERNAL;
  }
  memcpy(R, result, sizeof result);
  return CHIP_NO_ERROR;
}

// Computes fe1 * P1 + fe2 * P2.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointAddMul(void *R, const void *P1, const void *fe1, const void *P2,
                                                      const void *fe2) {
  // Both products first: R may be one of the inputs.
  uECC_word_t first[kPointWords];
  uECC_word_t second[kPointWords];
  if (EccPoint_mult_safer(first, Native(P1), Native(fe1), uECC_secp256r1()) != TC_CRYPTO_SUCCESS ||
      EccPoint_mult_safer(second, Native(P2), Native(fe2), uECC_secp256r1()) != TC_CRYPTO_SUCCESS ||
      uECC_point_add(Native(R), first, second, uECC_secp256r1()) != TC_CRYPTO_SUCCESS) {
    return CHIP_ERROR_INTERNAL;
  }
  return CHIP_NO_ERROR;
}

// Negates the point in place: (x, y) becomes (x, p - y). On a small field with p = 23, a y of 5
// would become 18. Adding the result amounts to subtracting the original point.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointInvert(void *R) {
  uECC_word_t *y = Native(R) + NUM_ECC_WORDS;
  uECC_vli_sub(y, uECC_secp256r1()->p, y, NUM_ECC_WORDS);
  return CHIP_NO_ERROR;
}

// P-256 has cofactor 1, so multiplying by it leaves the point unchanged.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointCofactorMul(void *) { return CHIP_NO_ERROR; }

// Computes w1 * G and writes it as a 65-byte uncompressed point. It works on locals, so the
// context's slots stay unchanged. L_len is the capacity on entry and the written length on return.
CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::ComputeL(uint8_t *Lout, size_t *L_len, const uint8_t *w1in,
                                                   size_t w1in_len) {
  VerifyOrReturnError(Lout != nullptr && L_len != nullptr && *L_len >= kP256_Point_Length, CHIP_ERROR_INVALID_ARGUMENT);
  uECC_word_t w1s[NUM_ECC_WORDS];
  uECC_word_t point[kPointWords];
  ReturnErrorOnFailure(FELoad(w1in, w1in_len, w1s));
  const int ok = EccPoint_mult_safer(point, uECC_secp256r1()->G, w1s, uECC_secp256r1());
  // The scalar is secret, so it is wiped before the multiplication's result is checked.
  ClearSecretData(reinterpret_cast<uint8_t *>(w1s), sizeof w1s);
  VerifyOrReturnError(ok == TC_CRYPTO_SUCCESS, CHIP_ERROR_INTERNAL);
  *L_len = kP256_Point_Length;
  return PointWrite(point, Lout, kP256_Point_Length);
}

CHIP_ERROR Spake2p_P256_SHA256_HKDF_HMAC::PointIsValid(void *R) {
  // Here 0 means valid, unlike the other library calls in this class, which are compared with
  // TC_CRYPTO_SUCCESS.
  return uECC_valid_point(Native(R), uECC_secp256r1()) == 0 ? CHIP_NO_ERROR : CHIP_ERROR_INTERNAL;
}

}  // namespace Crypto
}  // namespace chip
