// The SPAKE2+ exchange and the stored verifier (see matter/crypto/spake2p.h).
#include "matter/crypto/spake2p.h"

#include <string.h>

#include <initializer_list>

namespace chip {
namespace Crypto {
namespace {

constexpr char kConfirmationInfo[] = "ConfirmationKeys";

}  // namespace

// Used in two forms that must agree: Init loads these bytes as a point, and both Begin methods
// hash them into the transcript.
const uint8_t spake2p_M_p256[65] = {
    0x04, 0x88, 0x6e, 0x2f, 0x97, 0xac, 0xe4, 0x6e, 0x55, 0xba, 0x9d, 0xd7, 0x24, 0x25, 0x79, 0xf2, 0x99,
    0x3b, 0x64, 0xe1, 0x6e, 0xf3, 0xdc, 0xab, 0x95, 0xaf, 0xd4, 0x97, 0x33, 0x3d, 0x8f, 0xa1, 0x2f, 0x5f,
    0xf3, 0x55, 0x16, 0x3e, 0x43, 0xce, 0x22, 0x4e, 0x0b, 0x0e, 0x65, 0xff, 0x02, 0xac, 0x8e, 0x5c, 0x7b,
    0xe0, 0x94, 0x19, 0xc7, 0x85, 0xe0, 0xca, 0x54, 0x7d, 0x55, 0xa1, 0x2e, 0x2d, 0x20,
};
const uint8_t spake2p_N_p256[65] = {
    0x04, 0xd8, 0xbb, 0xd6, 0xc6, 0x39, 0xc6, 0x29, 0x37, 0xb0, 0x4d, 0x99, 0x7f, 0x38, 0xc3, 0x77, 0x07,
    0x19, 0xc6, 0x29, 0xd7, 0x01, 0x4d, 0x49, 0xa2, 0x4b, 0x4f, 0x98, 0xba, 0xa1, 0x29, 0x2b, 0x49, 0x07,
    0xd6, 0x0a, 0xa6, 0xbf, 0xad, 0xe4, 0x50, 0x08, 0xa6, 0x36, 0x33, 0x7f, 0x51, 0x68, 0xc6, 0x4d, 0x9b,
    0xd3, 0x60, 0x34, 0x80, 0x8c, 0xd5, 0x64, 0x49, 0x0b, 0x1e, 0x65, 0x6e, 0xdb, 0xe7,
};

// Splits each key buffer in half. With a 32-byte hash, Kca and Ka are bytes 0 to 15 of their
// buffers, Kcb and Ke bytes 16 to 31.
Spake2p::Spake2p(size_t fe_size_, size_t point_size_, size_t hash_size_)
    : fe_size(fe_size_), point_size(point_size_), hash_size(hash_size_) {
  Kca = Kcab;
  Kcb = Kcab + hash_size / 2;
  Ka = Kae;
  Ke = Kae + hash_size / 2;
}

// Can be called again to restart an exchange in any state. The state becomes INIT only after every
// step succeeds, so a failed Init leaves both Begin methods refusing to run.
CHIP_ERROR Spake2p::Init(const uint8_t *context, size_t context_len) {
  if (state != State::PREINIT) {
    Clear();
    state = State::PREINIT;
  }
  // Must come first, as it gives M and N the storage the loads below write to. It is virtual, so
  // the base constructor could not have reached the derived version.
  ReturnErrorOnFailure(InitImpl());
  ReturnErrorOnFailure(PointLoad(spake2p_M_p256, sizeof spake2p_M_p256, M));
  ReturnErrorOnFailure(PointLoad(spake2p_N_p256, sizeof spake2p_N_p256, N));
  ReturnErrorOnFailure(InternalHash(context, context_len));
  state = State::INIT;
  return CHIP_NO_ERROR;
}

// The prefix is the length as 8 little-endian bytes, so 65 goes in as 41 followed by seven zero
// bytes. It keeps entry boundaries distinct: "ab", "c" hashes differently from "a", "bc". An empty
// entry still adds its eight zero bytes, and `in` is then not read.
CHIP_ERROR Spake2p::InternalHash(const uint8_t *in, size_t in_len) {
  uint8_t length[8];
  uint64_t value = in_len;
  for (size_t i = 0; i < 8; ++i, value >>= 8) length[i] = static_cast<uint8_t>(value);
  ReturnErrorOnFailure(Hash(length, sizeof length));
  if (in_len > 0) ReturnErrorOnFailure(Hash(in, in_len));
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p::BeginVerifier(const uint8_t *my_identity, size_t my_identity_len, const uint8_t *peer_identity,
                                  size_t peer_identity_len, const uint8_t *w0in, size_t w0in_len, const uint8_t *Lin,
                                  size_t Lin_len) {
  VerifyOrReturnError(state == State::INIT, CHIP_ERROR_INTERNAL);
  // The transcript names the prover first.
  ReturnErrorOnFailure(InternalHash(peer_identity, peer_identity_len));
  ReturnErrorOnFailure(InternalHash(my_identity, my_identity_len));
  ReturnErrorOnFailure(InternalHash(spake2p_M_p256, sizeof spake2p_M_p256));
  ReturnErrorOnFailure(InternalHash(spake2p_N_p256, sizeof spake2p_N_p256));
  ReturnErrorOnFailure(FELoad(w0in, w0in_len, w0));
  ReturnErrorOnFailure(PointLoad(Lin, Lin_len, L));
  // The role selects the share slot, the blind, the formula for V and the confirmation key in the
  // later steps.
  role = Role::VERIFIER;
  state = State::STARTED;
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p::BeginProver(const uint8_t *my_identity, size_t my_identity_len, const uint8_t *peer_identity,
                                size_t peer_identity_len, const uint8_t *w0in, size_t w0in_len, const uint8_t *w1in,
                                size_t w1in_len) {
  VerifyOrReturnError(state == State::INIT, CHIP_ERROR_INTERNAL);
  // The prover's own identity goes first here, whereas BeginVerifier puts the peer's first; both
  // sides thus hash the same sequence. Swapping either pair would give the two sides different
  // keys.
  ReturnErrorOnFailure(InternalHash(my_identity, my_identity_len));
  ReturnErrorOnFailure(InternalHash(peer_identity, peer_identity_len));
  ReturnErrorOnFailure(InternalHash(spake2p_M_p256, sizeof spake2p_M_p256));
  ReturnErrorOnFailure(InternalHash(spake2p_N_p256, sizeof spake2p_N_p256));
  ReturnErrorOnFailure(FELoad(w0in, w0in_len, w0));
  ReturnErrorOnFailure(FELoad(w1in, w1in_len, w1));
  role = Role::PROVER;
  state = State::STARTED;
  return CHIP_NO_ERROR;
}

// The first two parameters are ignored. Success moves the state to R1, so a second call is refused
// and the scalar behind a share already sent is not replaced.
CHIP_ERROR Spake2p::ComputeRoundOne(const uint8_t *, size_t, uint8_t *out, size_t *out_len) {
  VerifyOrReturnError(state == State::STARTED, CHIP_ERROR_INTERNAL);
  VerifyOrReturnError(out != nullptr && out_len != nullptr && *out_len >= point_size, CHIP_ERROR_INVALID_ARGUMENT);
  // This random scalar is x for the prover and y for the verifier. It stays in xy because round
  // two needs it again.
  ReturnErrorOnFailure(FEGenerate(xy));
  // Slots go by protocol role, not by "mine" and "theirs": X is the prover's share on both sides,
  // and the peer's share later fills the other slot.
  void *share = role == Role::PROVER ? X : Y;
  const void *blind = role == Role::PROVER ? M : N;
  ReturnErrorOnFailure(PointAddMul(share, G, xy, blind, w0));
  ReturnErrorOnFailure(PointWrite(share, out, point_size));
  *out_len = point_size;
  state = State::R1;
  return CHIP_NO_ERROR;
}

// Recovers the shared points from the peer's share, derives all keys and writes this side's
// confirmation. It needs the xy and own share left by ComputeRoundOne.
CHIP_ERROR Spake2p::ComputeRoundTwo(const uint8_t *in, size_t in_len, uint8_t *out, size_t *out_len) {
  VerifyOrReturnError(state == State::R1, CHIP_ERROR_INTERNAL);
  VerifyOrReturnError(in != nullptr && in_len == point_size, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(out != nullptr && out_len != nullptr && *out_len >= hash_size, CHIP_ERROR_INVALID_ARGUMENT);

  void *peer = role == Role::PROVER ? Y : X;
  ReturnErrorOnFailure(PointLoad(in, in_len, peer));
  // The check comes before any secret scalar is multiplied with the peer's point.
  ReturnErrorOnFailure(PointIsValid(peer));

  // The peer's blind, negated, first held in Z: -(w0*N) for the prover,
  // -(w0*M) for the verifier.
  ReturnErrorOnFailure(PointMul(Z, role == Role::PROVER ? N : M, w0));
  ReturnErrorOnFailure(PointInvert(Z));
  // V has to be computed before Z is overwritten below, since the prover's branch still reads the
  // negated blind from Z. Both branches reach the same point: Y - w0*N is y*G, and w1*(y*G) equals
  // y*(w1*G), which is y*L.
  if (role == Role::PROVER) {
    // V = w1*(Y - w0*N)
    ReturnErrorOnFailure(PointAddMul(V, peer, w1, Z, w1));
  } else {
    // V = y*L
    ReturnErrorOnFailure(PointMul(V, L, xy));
  }
  // Z = xy*(peer - w0*blind)
  ReturnErrorOnFailure(PointAddMul(Z, peer, xy, Z, xy));
  // The cofactor of P-256 is 1, so mathematically this leaves both points as they are; the step
  // belongs to the general protocol.
  ReturnErrorOnFailure(PointCofactorMul(Z));
  ReturnErrorOnFailure(PointCofactorMul(V));

  // Z and V must be final by now, because their encodings enter the transcript.
  ReturnErrorOnFailure(GenerateKeys());

  uint8_t share[kP256_Point_Length];
  // The prover confirms the verifier's share, the verifier the prover's.
  ReturnErrorOnFailure(PointWrite(role == Role::PROVER ? Y : X, share, point_size));
  MutableByteSpan mac(out, *out_len);
  // Each side authenticates with its own role's key; KeyConfirm on the other side picks the same
  // key to check it.
  const uint8_t *key = role == Role::PROVER ? Kca : Kcb;
  ReturnErrorOnFailure(Mac(key, hash_size / 2, share, point_size, mac));
  *out_len = mac.size();
  state = State::R2;
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p::GenerateKeys() {
  uint8_t point[kP256_Point_Length];
  // This order is part of the protocol. As the slots go by role, both sides hash identical bytes
  // here without looking at `role`.
  for (void *entry : {X, Y, Z, V}) {
    ReturnErrorOnFailure(PointWrite(entry, point, point_size));
    ReturnErrorOnFailure(InternalHash(point, point_size));
  }
  uint8_t scalar[kP256_FE_Length];
  ReturnErrorOnFailure(FEWrite(w0, scalar, fe_size));
  ReturnErrorOnFailure(InternalHash(scalar, fe_size));
  ClearSecretData(scalar, sizeof scalar);

  // The digest is written straight into Kae, where Ka and Ke already point at its two halves, so
  // no copying is needed. HashFinalize ends the transcript; w0 was its last entry.
  MutableByteSpan digest(Kae, hash_size);
  ReturnErrorOnFailure(HashFinalize(digest));
  // Ka alone feeds the derivation, with no salt, and the label goes in without its terminating
  // NUL. The hash_size output bytes land in Kcab as KcA followed by KcB.
  return KDF(Ka, hash_size / 2, nullptr, 0, reinterpret_cast<const uint8_t *>(kConfirmationInfo),
             sizeof kConfirmationInfo - 1, Kcab, hash_size);
}

// Mirrors the end of ComputeRoundTwo with the roles swapped: the prover checks cB over X with KcB,
// the verifier cA over Y with KcA. On a mismatch the state stays R2, so GetKeys keeps refusing.
CHIP_ERROR Spake2p::KeyConfirm(const uint8_t *in, size_t in_len) {
  VerifyOrReturnError(state == State::R2, CHIP_ERROR_INTERNAL);
  uint8_t share[kP256_Point_Length];
  // The peer confirmed this side's share.
  ReturnErrorOnFailure(PointWrite(role == Role::PROVER ? X : Y, share, point_size));
  const uint8_t *key = role == Role::PROVER ? Kcb : Kca;
  ReturnErrorOnFailure(MacVerify(key, hash_size / 2, in, in_len, share, point_size));
  state = State::KC;
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2p::GetKeys(uint8_t *out, size_t *out_len) {
  VerifyOrReturnError(state == State::KC, CHIP_ERROR_INTERNAL);
  VerifyOrReturnError(out != nullptr && out_len != nullptr && *out_len >= hash_size / 2, CHIP_ERROR_INVALID_ARGUMENT);
  // Half a hash, 16 bytes with SHA-256. Ka and the confirmation keys are not handed out.
  memcpy(out, Ke, hash_size / 2);
  *out_len = hash_size / 2;
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2pVerifier::Deserialize(const ByteSpan &inSerialized) {
  VerifyOrReturnError(inSerialized.size() == kSpake2p_VerifierSerialized_Length, CHIP_ERROR_INVALID_ARGUMENT);
  // The split is 32 bytes of w0 and then 65 of L, matching Serialize.
  memcpy(mW0, inSerialized.data(), sizeof mW0);
  memcpy(mL, inSerialized.data() + sizeof mW0, sizeof mL);
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2pVerifier::Serialize(MutableByteSpan &outSerialized) const {
  // A larger buffer is accepted, and the span is then cut to 97 bytes so the caller can read the
  // length from it.
  VerifyOrReturnError(outSerialized.size() >= kSpake2p_VerifierSerialized_Length, CHIP_ERROR_INVALID_ARGUMENT);
  memcpy(outSerialized.data(), mW0, sizeof mW0);
  memcpy(outSerialized.data() + sizeof mW0, mL, sizeof mL);
  outSerialized.reduce_size(kSpake2p_VerifierSerialized_Length);
  return CHIP_NO_ERROR;
}

CHIP_ERROR Spake2pVerifier::ComputeWS(uint32_t pbkdf2IterCount, const ByteSpan &salt, uint32_t setupPin, uint8_t *ws,
                                      uint32_t ws_len) {
  uint8_t passcode[4];
  // Shifting fixes the byte order whatever the host's own: 12345678 is 0x00BC614E and becomes 4E
  // 61 BC 00.
  for (size_t i = 0; i < 4; ++i) passcode[i] = static_cast<uint8_t>(setupPin >> (8 * i));
  PBKDF2_sha256 pbkdf2;
  // The result is held rather than returned at once, so the passcode bytes are wiped on failure
  // too.
  const CHIP_ERROR err = pbkdf2.pbkdf2_sha256(passcode, sizeof passcode, salt.data(), salt.size(), pbkdf2IterCount,
                                              ws_len, ws);
  ClearSecretData(passcode, sizeof passcode);
  return err;
}

CHIP_ERROR Spake2pVerifier::Generate(uint32_t pbkdf2IterCount, const ByteSpan &salt, uint32_t setupPin) {
  uint8_t ws[2 * kSpake2p_WS_Length];
  ReturnErrorOnFailure(ComputeWS(pbkdf2IterCount, salt, setupPin, ws, sizeof ws));
  Spake2p_P256_SHA256_HKDF_HMAC spake2p;
  // Only the slots and arithmetic are needed, so InitImpl is called directly, without the
  // transcript and the M and N loads of Init.
  CHIP_ERROR err = spake2p.InitImpl();
  // From here errors are carried in err instead of returned early, so every path reaches the wipe
  // of ws. The 40-byte half is reduced to a 32-byte scalar; the 8 extra bytes keep the result
  // close to uniform modulo the group order.
  if (err == CHIP_NO_ERROR) err = spake2p.FELoad(ws, kSpake2p_WS_Length, spake2p.SlotW0());
  // mW0 is filled before L is known, so use the verifier only when Generate returns CHIP_NO_ERROR.
  if (err == CHIP_NO_ERROR) err = spake2p.FEWrite(spake2p.SlotW0(), mW0, sizeof mW0);
  size_t l_length = sizeof mL;
  // The second 40 bytes are w1s. Only L is kept from them, so the stored verifier does not contain
  // w1.
  if (err == CHIP_NO_ERROR) err = spake2p.ComputeL(mL, &l_length, ws + kSpake2p_WS_Length, kSpake2p_WS_Length);
  ClearSecretData(ws, sizeof ws);
  return err;
}

}  // namespace Crypto
}  // namespace chip
