// SPAKE2+ as Matter's commissioning (PASE) runs it, on P-256 with SHA-256,
// HKDF-SHA256 and HMAC-SHA256; its M and N are the published constants.
//
// Spake2p is the protocol: the prover's share X = x*G + w0*M, the
// verifier's Y = y*G + w0*N, the shared points Z and V, the transcript of
// length-prefixed entries (context, both identities, M, N, X, Y, Z, V,
// w0), its hash split into Ka and Ke, the confirmation keys
// KcA || KcB = HKDF(Ka, "ConfirmationKeys"), and the confirmations
// cA = HMAC(KcA, Y) and cB = HMAC(KcB, X). Ke is the shared secret.
// Spake2p_P256_SHA256_HKDF_HMAC supplies the group and hash primitives
// (the device's port implements them).
//
// Spake2pVerifier is what the device stores: w0 and L = w1*G, both derived
// from the passcode by PBKDF2-SHA256.
//
// An exchange object belongs to one thread; NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/crypto/crypto_pal.h"

namespace chip {
namespace Crypto {

// The uncompressed M and N of P-256.
extern const uint8_t spake2p_M_p256[65];
extern const uint8_t spake2p_N_p256[65];

class Spake2p {
 public:
  Spake2p(size_t fe_size, size_t point_size, size_t hash_size);
  virtual ~Spake2p() = default;

  // Starts the transcript with `context`.
  CHIP_ERROR Init(const uint8_t *context, size_t context_len);
  virtual void Clear() = 0;

  // The verifier holds w0 and L; the prover w0 and w1.
  CHIP_ERROR BeginVerifier(const uint8_t *my_identity, size_t my_identity_len, const uint8_t *peer_identity,
                           size_t peer_identity_len, const uint8_t *w0in, size_t w0in_len, const uint8_t *Lin,
                           size_t Lin_len);
  CHIP_ERROR BeginProver(const uint8_t *my_identity, size_t my_identity_len, const uint8_t *peer_identity,
                         size_t peer_identity_len, const uint8_t *w0in, size_t w0in_len, const uint8_t *w1in,
                         size_t w1in_len);
  // This side's share (X for the prover, Y for the verifier) into `out`;
  // `out_len` holds the buffer's size on entry.
  CHIP_ERROR ComputeRoundOne(const uint8_t *pab, size_t pab_len, uint8_t *out, size_t *out_len);
  // Takes the peer's share and writes this side's confirmation (cA for the
  // prover, cB for the verifier).
  CHIP_ERROR ComputeRoundTwo(const uint8_t *in, size_t in_len, uint8_t *out, size_t *out_len);
  // Checks the peer's confirmation (0xAC when it does not match).
  CHIP_ERROR KeyConfirm(const uint8_t *in, size_t in_len);
  // Ke, once confirmed.
  CHIP_ERROR GetKeys(uint8_t *out, size_t *out_len);

  // The group and hash primitives.
  virtual CHIP_ERROR InitImpl() = 0;
  virtual CHIP_ERROR Hash(const uint8_t *in, size_t in_len) = 0;
  virtual CHIP_ERROR HashFinalize(MutableByteSpan &out_span) = 0;
  virtual CHIP_ERROR KDF(const uint8_t *secret, size_t secret_length, const uint8_t *salt, size_t salt_length,
                         const uint8_t *info, size_t info_length, uint8_t *out, size_t out_length) = 0;
  virtual CHIP_ERROR Mac(const uint8_t *key, size_t key_len, const uint8_t *in, size_t in_len,
                         MutableByteSpan &out_span) = 0;
  virtual CHIP_ERROR MacVerify(const uint8_t *key, size_t key_len, const uint8_t *mac, size_t mac_len,
                               const uint8_t *in, size_t in_len) = 0;
  virtual CHIP_ERROR FELoad(const uint8_t *in, size_t in_len, void *fe) = 0;
  virtual CHIP_ERROR FEWrite(const void *fe, uint8_t *out, size_t out_len) = 0;
  virtual CHIP_ERROR FEGenerate(void *fe) = 0;
  virtual CHIP_ERROR FEMul(void *fer, const void *fe1, const void *fe2) = 0;
  virtual CHIP_ERROR PointLoad(const uint8_t *in, size_t in_len, void *R) = 0;
  virtual CHIP_ERROR PointWrite(const void *R, uint8_t *out, size_t out_len) = 0;
  virtual CHIP_ERROR PointMul(void *R, const void *P1, const void *fe1) = 0;
  virtual CHIP_ERROR PointAddMul(void *R, const void *P1, const void *fe1, const void *P2, const void *fe2) = 0;
  virtual CHIP_ERROR PointInvert(void *R) = 0;
  virtual CHIP_ERROR PointCofactorMul(void *R) = 0;
  virtual CHIP_ERROR ComputeL(uint8_t *Lout, size_t *L_len, const uint8_t *w1in, size_t w1in_len) = 0;
  virtual CHIP_ERROR PointIsValid(void *R) = 0;

 protected:
  enum class State : uint8_t { PREINIT, INIT, STARTED, R1, R2, KC };
  enum class Role : uint8_t { VERIFIER, PROVER };

  // Appends one length-prefixed entry to the transcript.
  CHIP_ERROR InternalHash(const uint8_t *in, size_t in_len);
  CHIP_ERROR GenerateKeys();

  State state = State::PREINIT;
  Role role = Role::VERIFIER;
  // Slots the implementation points at its own storage in InitImpl.
  void *M = nullptr;
  void *N = nullptr;
  const void *G = nullptr;
  void *X = nullptr;
  void *Y = nullptr;
  void *L = nullptr;
  void *Z = nullptr;
  void *V = nullptr;
  void *w0 = nullptr;
  void *w1 = nullptr;
  void *xy = nullptr;
  void *tempbn = nullptr;

  const size_t fe_size;
  const size_t point_size;
  const size_t hash_size;

  uint8_t Kcab[kMAX_Hash_Length] = {0};
  uint8_t Kae[2 * kMAX_Hash_Length] = {0};
  uint8_t *Kca = nullptr;
  uint8_t *Kcb = nullptr;
  uint8_t *Ka = nullptr;
  uint8_t *Ke = nullptr;
};

// The P-256 context: seven native points of 64 bytes and four scalars of
// 32 (580 bytes with the generator's place), opaque here.
struct Spake2pOpaqueContext {
  alignas(4) uint8_t mOpaque[580];
};

class Spake2p_P256_SHA256_HKDF_HMAC : public Spake2p {
 public:
  Spake2p_P256_SHA256_HKDF_HMAC() : Spake2p(kP256_FE_Length, kP256_Point_Length, kSHA256_Hash_Length) {}
  ~Spake2p_P256_SHA256_HKDF_HMAC() override { Clear(); }

  void Clear() override;
  CHIP_ERROR InitImpl() override;
  CHIP_ERROR Hash(const uint8_t *in, size_t in_len) override;
  CHIP_ERROR HashFinalize(MutableByteSpan &out_span) override;
  CHIP_ERROR KDF(const uint8_t *secret, size_t secret_length, const uint8_t *salt, size_t salt_length,
                 const uint8_t *info, size_t info_length, uint8_t *out, size_t out_length) override;
  CHIP_ERROR Mac(const uint8_t *key, size_t key_len, const uint8_t *in, size_t in_len,
                 MutableByteSpan &out_span) override;
  CHIP_ERROR MacVerify(const uint8_t *key, size_t key_len, const uint8_t *mac, size_t mac_len, const uint8_t *in,
                       size_t in_len) override;
  CHIP_ERROR FELoad(const uint8_t *in, size_t in_len, void *fe) override;
  CHIP_ERROR FEWrite(const void *fe, uint8_t *out, size_t out_len) override;
  CHIP_ERROR FEGenerate(void *fe) override;
  CHIP_ERROR FEMul(void *fer, const void *fe1, const void *fe2) override;
  CHIP_ERROR PointLoad(const uint8_t *in, size_t in_len, void *R) override;
  CHIP_ERROR PointWrite(const void *R, uint8_t *out, size_t out_len) override;
  CHIP_ERROR PointMul(void *R, const void *P1, const void *fe1) override;
  CHIP_ERROR PointAddMul(void *R, const void *P1, const void *fe1, const void *P2, const void *fe2) override;
  CHIP_ERROR PointInvert(void *R) override;
  CHIP_ERROR PointCofactorMul(void *R) override;
  CHIP_ERROR ComputeL(uint8_t *Lout, size_t *L_len, const uint8_t *w1in, size_t w1in_len) override;
  CHIP_ERROR PointIsValid(void *R) override;

  // The slots, for tests of the primitives.
  void *SlotM() { return M; }
  void *SlotN() { return N; }
  const void *SlotG() { return G; }
  void *SlotX() { return X; }
  void *SlotY() { return Y; }
  void *SlotZ() { return Z; }
  void *SlotV() { return V; }
  void *SlotL() { return L; }
  void *SlotW0() { return w0; }
  void *SlotW1() { return w1; }
  void *SlotXY() { return xy; }
  void *SlotTemp() { return tempbn; }

 private:
  Spake2pOpaqueContext mSpake2pContext{};
  Hash_SHA256_stream mSha256;
};

// w0 and L, as stored on the device (97 bytes: w0 then L).
class Spake2pVerifier {
 public:
  uint8_t mW0[kP256_FE_Length] = {0};
  uint8_t mL[kP256_Point_Length] = {0};

  // 0x2F unless the span is 97 bytes.
  CHIP_ERROR Deserialize(const ByteSpan &inSerialized);
  // Needs 97 bytes; cuts the span to them.
  CHIP_ERROR Serialize(MutableByteSpan &outSerialized) const;
  // w0s || w1s = PBKDF2-SHA256(passcode as 4 little-endian bytes, salt,
  // iterations, 80 bytes); w0 = w0s mod n, L = (w1s mod n)*G.
  CHIP_ERROR Generate(uint32_t pbkdf2IterCount, const ByteSpan &salt, uint32_t setupPin);
  // The 80 bytes w0s || w1s.
  static CHIP_ERROR ComputeWS(uint32_t pbkdf2IterCount, const ByteSpan &salt, uint32_t setupPin, uint8_t *ws,
                              uint32_t ws_len);
};

}  // namespace Crypto
}  // namespace chip
