// P-256 key pairs, ECDSA and ECDH on the micro-ECC interface; the message
// hash on mbedTLS. The key pair's context holds the private key (32 bytes)
// and the raw public key (64 bytes, X then Y).
#include <string.h>

#include "matter/core/logging.h"
#include "matter/crypto/crypto_pal.h"
#include "tinycrypt/ecc.h"
#include "tinycrypt/ecc_dsa.h"

namespace chip {
namespace Crypto {
namespace {

constexpr size_t kPrivateOffset = 0;
// The private key takes bytes 0 to 31 and the public key bytes 32 to 95.
constexpr size_t kPublicOffset = kP256_PrivateKey_Length;

uint8_t *PrivateKey(P256KeypairContext &context) { return context.mBytes + kPrivateOffset; }
uint8_t *RawPublicKey(P256KeypairContext &context) { return context.mBytes + kPublicOffset; }

}  // namespace

// Hashes the message and leaves the key and signature checks to the hash variant, so both ways of
// validating accept the same signatures.
CHIP_ERROR P256PublicKey::ECDSA_validate_msg_signature(const uint8_t *msg, size_t msg_length,
                                                       const P256ECDSASignature &signature) const {
  VerifyOrReturnError(msg != nullptr && msg_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  uint8_t digest[kSHA256_Hash_Length];
  ReturnErrorOnFailure(Hash_SHA256(msg, msg_length, digest));
  return ECDSA_validate_hash_signature(digest, sizeof digest, signature);
}

CHIP_ERROR P256PublicKey::ECDSA_validate_hash_signature(const uint8_t *hash, size_t hash_length,
                                                        const P256ECDSASignature &signature) const {
  VerifyOrReturnError(hash != nullptr && hash_length == kSHA256_Hash_Length, CHIP_ERROR_INVALID_ARGUMENT);
  // The signature must be the raw 64-byte form, r then s with 32 bytes each; a DER-encoded one is
  // refused.
  VerifyOrReturnError(signature.Length() == kP256_ECDSA_Signature_Length_Raw, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(IsUncompressed(), CHIP_ERROR_INVALID_ARGUMENT);
  // The library expects X and Y without the leading format byte, hence the + 1. The IsUncompressed
  // check above makes sure that this byte is the uncompressed marker.
  const int ok = uECC_verify(mBytes + 1, hash, static_cast<unsigned>(hash_length), signature.ConstBytes(), uECC_secp256r1());
  return ok == TC_CRYPTO_SUCCESS ? CHIP_NO_ERROR : CHIP_ERROR_INVALID_SIGNATURE;
}

P256Keypair::~P256Keypair() { Clear(); }

// Wipes the private key and the raw public key and marks the pair unusable, so signing and key
// agreement return CHIP_ERROR_UNINITIALIZED. mPublicKey keeps its bytes.
void P256Keypair::Clear() {
  ClearSecretData(mKeypair.mBytes, sizeof mKeypair.mBytes);
  mInitialized = false;
}

// The key target is ignored. The old pair is wiped before the new one is made, so a failure leaves
// the object uninitialized and does not bring back the previous key.
CHIP_ERROR P256Keypair::Initialize(ECPKeyTarget) {
  Clear();
  if (uECC_make_key(RawPublicKey(mKeypair), PrivateKey(mKeypair), uECC_secp256r1()) != TC_CRYPTO_SUCCESS) {
    Clear();
    return CHIP_ERROR_INTERNAL;
  }
  uint8_t *publicKey = mPublicKey.Bytes();
  // 0x04 marks an uncompressed point. With the 64 raw bytes after it, the public key takes 65
  // bytes.
  publicKey[0] = 0x04;
  memcpy(publicKey + 1, RawPublicKey(mKeypair), 2 * kP256_FE_Length);
  // Set last, once both the key context and mPublicKey are filled.
  mInitialized = true;
  return CHIP_NO_ERROR;
}

CHIP_ERROR P256Keypair::ECDSA_sign_msg(const uint8_t *msg, size_t msg_length, P256ECDSASignature &out_signature) const {
  VerifyOrReturnError(mInitialized, CHIP_ERROR_UNINITIALIZED);
  VerifyOrReturnError(msg != nullptr && msg_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  uint8_t digest[kSHA256_Hash_Length];
  ReturnErrorOnFailure(Hash_SHA256(msg, msg_length, digest));
  // Writes r and s straight into the caller's signature; its length is set only after success.
  if (uECC_sign(PrivateKey(mKeypair), digest, sizeof digest, out_signature.Bytes(), uECC_secp256r1()) !=
      TC_CRYPTO_SUCCESS) {
    return CHIP_ERROR_INTERNAL;
  }
  return out_signature.SetLength(kP256_ECDSA_Signature_Length_Raw);
}

CHIP_ERROR P256Keypair::ECDH_derive_secret(const P256PublicKey &remote_public_key,
                                           P256ECDHDerivedSecret &out_secret) const {
  VerifyOrReturnError(mInitialized, CHIP_ERROR_UNINITIALIZED);
  // A buffer length of 0 means the secret's whole 32 bytes.
  const size_t length = out_secret.Length() == 0 ? kMax_ECDH_Secret_Length : out_secret.Length();
  VerifyOrReturnError(length <= kMax_ECDH_Secret_Length, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(remote_public_key.IsUncompressed(), CHIP_ERROR_INVALID_ARGUMENT);
  // The remote key is passed without its format byte. The result is the X coordinate of the shared
  // point, so it should go through a key derivation before it serves as a key.
  if (uECC_shared_secret(remote_public_key.ConstBytes() + 1, PrivateKey(mKeypair), out_secret.Bytes(),
                         uECC_secp256r1()) != TC_CRYPTO_SUCCESS) {
    return CHIP_ERROR_INTERNAL;
  }
  return out_secret.SetLength(kMax_ECDH_Secret_Length);
}

// The layout is the 65-byte public key with its format byte, then the 32-byte private key, 97
// bytes in all. Deserialize relies on the same order.
CHIP_ERROR P256Keypair::Serialize(P256SerializedKeypair &output) const {
  VerifyOrReturnError(P256SerializedKeypair::Capacity() >= kP256_SerializedKeypair_Length, CHIP_ERROR_INTERNAL);
  uint8_t serialized[kP256_SerializedKeypair_Length];
  memcpy(serialized, mPublicKey.ConstBytes(), kP256_PublicKey_Length);
  memcpy(serialized + kP256_PublicKey_Length, PrivateKey(mKeypair), kP256_PrivateKey_Length);
  memcpy(output.Bytes(), serialized, sizeof serialized);
  // The temporary copy holds the private key, so it must not stay on the stack.
  ClearSecretData(serialized, sizeof serialized);
  return output.SetLength(kP256_SerializedKeypair_Length);
}

CHIP_ERROR P256Keypair::Deserialize(P256SerializedKeypair &input) {
  // Checked before Clear, so input of the wrong length leaves the present pair untouched.
  VerifyOrReturnError(input.Length() == kP256_SerializedKeypair_Length, CHIP_ERROR_INVALID_ARGUMENT);
  Clear();
  const uint8_t *bytes = input.ConstBytes();
  memcpy(mPublicKey.Bytes(), bytes, kP256_PublicKey_Length);
  // The public key is stored twice: with its format byte in mPublicKey, and from byte 1 onwards,
  // without it, in the key context.
  memcpy(RawPublicKey(mKeypair), bytes + 1, 2 * kP256_FE_Length);
  memcpy(PrivateKey(mKeypair), bytes + kP256_PublicKey_Length, kP256_PrivateKey_Length);
  mInitialized = true;
  return CHIP_NO_ERROR;
}

// csr_length is the buffer's capacity on entry and the request's length on return. It becomes 0 on
// failure, so a caller cannot take the old capacity for a length.
CHIP_ERROR P256Keypair::NewCertificateSigningRequest(uint8_t *csr, size_t &csr_length) const {
  MutableByteSpan span(csr, csr_length);
  const CHIP_ERROR err = csr != nullptr ? GenerateCertificateSigningRequest(this, span) : CHIP_ERROR_INVALID_ARGUMENT;
  if (err != CHIP_NO_ERROR) {
    csr_length = 0;
    return err;
  }
  csr_length = span.size();
  ChipLogByteSpan(Crypto, ByteSpan(span.data(), span.size()));
  return CHIP_NO_ERROR;
}

}  // namespace Crypto
}  // namespace chip
