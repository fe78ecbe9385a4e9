// The Matter crypto abstraction (chip::Crypto): the shapes the stack uses
// for hashing, MACs, key derivation, AES-CCM, P-256 keys, ECDSA, ECDH and
// SPAKE2+. The device's port implements the primitives (its crypto
// backend); the protocol parts above them (the SPAKE2+ exchange, the
// certificate-signing request, signature format conversions) are here.
//
// Unless a call says otherwise: objects belong to one thread at a time
// (the loop thread); free functions are thread-safe; nothing is
// interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "matter/core/error.h"
#include "matter/core/span.h"

namespace chip {
namespace Crypto {

constexpr size_t kSHA256_Hash_Length = 32;
constexpr size_t kSHA1_Hash_Length = 20;
constexpr size_t CHIP_CRYPTO_HASH_LEN_BYTES = kSHA256_Hash_Length;
constexpr size_t kP256_FE_Length = 32;
constexpr size_t kP256_PrivateKey_Length = 32;
constexpr size_t kP256_PublicKey_Length = 65;
constexpr size_t kP256_Point_Length = 65;
constexpr size_t kP256_ECDSA_Signature_Length_Raw = 2 * kP256_FE_Length;
constexpr size_t kMax_ECDSA_Signature_Length = kP256_ECDSA_Signature_Length_Raw;
// A DER signature of two 32-byte integers: SEQUENCE { INTEGER, INTEGER }.
constexpr size_t kMax_ECDSA_Signature_Length_Der = 72;
constexpr size_t kMax_ECDH_Secret_Length = kP256_FE_Length;
constexpr size_t kP256_SerializedKeypair_Length = kP256_PublicKey_Length + kP256_PrivateKey_Length;
constexpr size_t kMIN_CSR_Buffer_Size = 255;
constexpr size_t kAES_CCM128_Key_Length = 16;
constexpr size_t kAES_CCM128_Nonce_Length = 13;
constexpr size_t CHIP_CRYPTO_AEAD_NONCE_LENGTH_BYTES = kAES_CCM128_Nonce_Length;
constexpr size_t kSpake2p_Min_PBKDF_Salt_Length = 16;
constexpr size_t kSpake2p_Max_PBKDF_Salt_Length = 32;
constexpr uint32_t kSpake2p_Min_PBKDF_Iterations = 1000;
constexpr uint32_t kSpake2p_Max_PBKDF_Iterations = 100000;
constexpr size_t kSpake2p_WS_Length = kP256_FE_Length + 8;
constexpr size_t kSpake2p_VerifierSerialized_Length = kP256_FE_Length + kP256_Point_Length;
constexpr size_t kMAX_Hash_Length = kSHA256_Hash_Length;

// --- Buffers ---------------------------------------------------------------

// Up to N bytes with a length.
template <size_t N>
class CapacityBoundBuffer {
 public:
  static constexpr size_t Capacity() { return N; }
  CHIP_ERROR SetLength(size_t length) {
    VerifyOrReturnError(length <= N, CHIP_ERROR_INVALID_ARGUMENT);
    mLength = length;
    return CHIP_NO_ERROR;
  }
  size_t Length() const { return mLength; }
  uint8_t *Bytes() { return mBytes; }
  const uint8_t *ConstBytes() const { return mBytes; }
  operator uint8_t *() { return mBytes; }
  operator const uint8_t *() const { return mBytes; }
  ByteSpan Span() const { return ByteSpan(mBytes, mLength); }

 private:
  uint8_t mBytes[N] = {0};
  size_t mLength = 0;
};

void ClearSecretData(uint8_t *buf, size_t len);

// A buffer of secret bytes, wiped when it goes.
template <size_t N>
class SensitiveDataBuffer : public CapacityBoundBuffer<N> {
 public:
  ~SensitiveDataBuffer() { ClearSecretData(this->Bytes(), N); }
};

using P256ECDSASignature = CapacityBoundBuffer<kP256_ECDSA_Signature_Length_Raw>;
using P256ECDHDerivedSecret = SensitiveDataBuffer<kMax_ECDH_Secret_Length>;
using P256SerializedKeypair = SensitiveDataBuffer<kP256_SerializedKeypair_Length>;

// --- Hashes, MACs, key derivation ------------------------------------------

// The SHA-256 digest of `data` into `out_buffer` (32 bytes).
CHIP_ERROR Hash_SHA256(const uint8_t *data, size_t data_length, uint8_t *out_buffer);

// The engine's SHA-256 state, opaque here.
struct HashSHA256OpaqueContext {
  alignas(8) uint8_t mOpaque[128];
};

class Hash_SHA256_stream {
 public:
  Hash_SHA256_stream();
  ~Hash_SHA256_stream();
  CHIP_ERROR Begin();
  CHIP_ERROR AddData(const ByteSpan data);
  // The digest so far (the stream goes on); needs 32 bytes.
  CHIP_ERROR GetDigest(MutableByteSpan &out_buffer);
  // The final digest; needs 32 bytes (0x19 otherwise) and cuts the span to 32.
  CHIP_ERROR Finish(MutableByteSpan &out_buffer);
  void Clear();

 private:
  HashSHA256OpaqueContext mContext;
};

// A 128-bit symmetric key held for AES-CCM or HMAC.
class Symmetric128BitsKeyHandle {
 public:
  using KeyBytes = uint8_t[16];
  ~Symmetric128BitsKeyHandle() { ClearSecretData(mKey, sizeof mKey); }
  KeyBytes &AsMutable() { return mKey; }
  const KeyBytes &As() const { return mKey; }

 private:
  KeyBytes mKey = {0};
};
class Aes128KeyHandle : public Symmetric128BitsKeyHandle {};
class Hmac128KeyHandle : public Symmetric128BitsKeyHandle {};

class HMAC_sha {
 public:
  virtual ~HMAC_sha() = default;
  // Key and message non-empty, out_length at least 32 (0x2F otherwise).
  virtual CHIP_ERROR HMAC_SHA256(const uint8_t *key, size_t key_length, const uint8_t *message, size_t message_length,
                                 uint8_t *out_buffer, size_t out_length);
  virtual CHIP_ERROR HMAC_SHA256(const Hmac128KeyHandle &key, const uint8_t *message, size_t message_length,
                                 uint8_t *out_buffer, size_t out_length);
};

class HKDF_sha {
 public:
  virtual ~HKDF_sha() = default;
  // Secret, info and output non-empty; the salt may be absent only with a
  // length of 0 (0x2F otherwise).
  virtual CHIP_ERROR HKDF_SHA256(const uint8_t *secret, size_t secret_length, const uint8_t *salt, size_t salt_length,
                                 const uint8_t *info, size_t info_length, uint8_t *out_buffer, size_t out_length);
};

class PBKDF2_sha256 {
 public:
  virtual ~PBKDF2_sha256() = default;
  // A non-empty password, a salt of 16 to 32 bytes, a non-zero key length
  // (0x2F otherwise).
  virtual CHIP_ERROR pbkdf2_sha256(const uint8_t *password, size_t plen, const uint8_t *salt, size_t slen,
                                   unsigned int iteration_count, uint32_t key_length, uint8_t *output);
};

// --- AES-CCM ---------------------------------------------------------------

// A nonce and a tag are required; tags of 8, 12 or 16 bytes (0x2F
// otherwise). 0xAC when the library fails.
CHIP_ERROR AES_CCM_encrypt(const uint8_t *plaintext, size_t plaintext_length, const uint8_t *aad, size_t aad_length,
                           const Aes128KeyHandle &key, const uint8_t *nonce, size_t nonce_length, uint8_t *ciphertext,
                           uint8_t *tag, size_t tag_length);
// 0xAC also for a tag that does not match.
CHIP_ERROR AES_CCM_decrypt(const uint8_t *ciphertext, size_t ciphertext_length, const uint8_t *aad, size_t aad_length,
                           const uint8_t *tag, size_t tag_length, const Aes128KeyHandle &key, const uint8_t *nonce,
                           size_t nonce_length, uint8_t *plaintext);

// --- Random numbers and secrets ---------------------------------------------

// Random bytes from the hardware generator; 0x2F for a null buffer or a
// length of 0.
CHIP_ERROR DRBG_get_bytes(uint8_t *out_buffer, size_t out_length);
uint8_t GetRandU8();
uint16_t GetRandU16();
uint32_t GetRandU32();
uint64_t GetRandU64();

// Whether two buffers hold the same bytes, in time independent of where
// they differ.
bool IsBufferContentEqualConstantTime(const void *a, const void *b, size_t n);

// --- P-256 keys ---------------------------------------------------------------

enum class SupportedECPKeyTypes : uint8_t {
  ECP256R1 = 0,
};

enum class ECPKeyTarget : uint8_t {
  ECDH = 0,
  ECDSA = 1,
};

template <class Sig>
class ECPKey {
 public:
  virtual ~ECPKey() = default;
  virtual SupportedECPKeyTypes Type() const = 0;
  virtual size_t Length() const = 0;
  virtual bool IsUncompressed() const = 0;
  virtual operator const uint8_t *() const = 0;
  virtual operator uint8_t *() = 0;
  virtual const uint8_t *ConstBytes() const = 0;
  virtual uint8_t *Bytes() = 0;
  // Equal lengths and bytes.
  virtual bool Matches(const ECPKey<Sig> &other) const {
    return Length() == other.Length() && memcmp(ConstBytes(), other.ConstBytes(), Length()) == 0;
  }
  virtual CHIP_ERROR ECDSA_validate_msg_signature(const uint8_t *msg, size_t msg_length, const Sig &signature) const = 0;
  virtual CHIP_ERROR ECDSA_validate_hash_signature(const uint8_t *hash, size_t hash_length,
                                                   const Sig &signature) const = 0;
};

// 65 bytes: 0x04, then X and Y (32 bytes each, big-endian).
class P256PublicKey : public ECPKey<P256ECDSASignature> {
 public:
  P256PublicKey() = default;
  explicit P256PublicKey(const uint8_t (&raw)[kP256_PublicKey_Length]) { memcpy(mBytes, raw, sizeof mBytes); }
  explicit P256PublicKey(ByteSpan span) {
    if (span.size() == kP256_PublicKey_Length) memcpy(mBytes, span.data(), kP256_PublicKey_Length);
  }
  P256PublicKey &operator=(const P256PublicKey &other) {
    memcpy(mBytes, other.mBytes, sizeof mBytes);
    return *this;
  }
  P256PublicKey(const P256PublicKey &other) : ECPKey() { memcpy(mBytes, other.mBytes, sizeof mBytes); }

  SupportedECPKeyTypes Type() const override { return SupportedECPKeyTypes::ECP256R1; }
  size_t Length() const override { return kP256_PublicKey_Length; }
  bool IsUncompressed() const override { return mBytes[0] == 0x04; }
  operator const uint8_t *() const override { return mBytes; }
  operator uint8_t *() override { return mBytes; }
  const uint8_t *ConstBytes() const override { return mBytes; }
  uint8_t *Bytes() override { return mBytes; }

  // Hashes `msg` with SHA-256, then as below.
  CHIP_ERROR ECDSA_validate_msg_signature(const uint8_t *msg, size_t msg_length,
                                          const P256ECDSASignature &signature) const override;
  // A 32-byte hash and a 64-byte signature (0x2F otherwise); 0x14 for a
  // signature that does not verify.
  CHIP_ERROR ECDSA_validate_hash_signature(const uint8_t *hash, size_t hash_length,
                                           const P256ECDSASignature &signature) const override;

 private:
  uint8_t mBytes[kP256_PublicKey_Length] = {0};
};

// The engine's key pair, opaque here (private key and raw public key).
struct P256KeypairContext {
  alignas(4) uint8_t mBytes[kP256_PrivateKey_Length + 2 * kP256_FE_Length];
};

class P256KeypairBase {
 public:
  virtual ~P256KeypairBase() = default;
  virtual CHIP_ERROR Initialize(ECPKeyTarget key_target) = 0;
  virtual CHIP_ERROR Serialize(P256SerializedKeypair &output) const = 0;
  virtual CHIP_ERROR Deserialize(P256SerializedKeypair &input) = 0;
  virtual CHIP_ERROR NewCertificateSigningRequest(uint8_t *csr, size_t &csr_length) const = 0;
  virtual CHIP_ERROR ECDSA_sign_msg(const uint8_t *msg, size_t msg_length, P256ECDSASignature &out_signature) const = 0;
  virtual CHIP_ERROR ECDH_derive_secret(const P256PublicKey &remote_public_key,
                                        P256ECDHDerivedSecret &out_secret) const = 0;
  virtual const P256PublicKey &Pubkey() const = 0;
};

class P256Keypair : public P256KeypairBase {
 public:
  P256Keypair() = default;
  ~P256Keypair() override;
  P256Keypair(const P256Keypair &) = delete;
  P256Keypair &operator=(const P256Keypair &) = delete;

  // Clears the pair and makes a new key.
  CHIP_ERROR Initialize(ECPKeyTarget key_target) override;
  // The public key, then the private key (97 bytes).
  CHIP_ERROR Serialize(P256SerializedKeypair &output) const override;
  // Needs exactly 97 bytes (0x2F otherwise).
  CHIP_ERROR Deserialize(P256SerializedKeypair &input) override;
  // A DER certificate-signing request for this key; `csr_length` is the
  // buffer's size on entry, the request's on return (0 on error).
  CHIP_ERROR NewCertificateSigningRequest(uint8_t *csr, size_t &csr_length) const override;
  // SHA-256 of the message, signed; 0x1C before Initialize.
  CHIP_ERROR ECDSA_sign_msg(const uint8_t *msg, size_t msg_length, P256ECDSASignature &out_signature) const override;
  // 0x1C before Initialize; the 32-byte X coordinate.
  CHIP_ERROR ECDH_derive_secret(const P256PublicKey &remote_public_key,
                                P256ECDHDerivedSecret &out_secret) const override;
  const P256PublicKey &Pubkey() const override { return mPublicKey; }
  // Wipes the private key.
  void Clear();

 protected:
  P256PublicKey mPublicKey;
  mutable P256KeypairContext mKeypair{};
  bool mInitialized = false;
};

// The SDK's request builder over any key pair: PKCS#10 with the subject
// "O=CSR", the key pair's public key, an empty attribute set, signed with
// ECDSA-SHA256. `csr_span` is cut to the request.
CHIP_ERROR GenerateCertificateSigningRequest(const P256KeypairBase *keypair, MutableByteSpan &csr_span);

// Signature forms: DER (SEQUENCE of two INTEGERs) and raw (r then s, each
// `fe_length` bytes).
CHIP_ERROR EcdsaAsn1SignatureToRaw(size_t fe_length, const ByteSpan &asn1_sig, MutableByteSpan &out_raw_sig);
CHIP_ERROR EcdsaRawSignatureToAsn1(size_t fe_length, const ByteSpan &raw_sig, MutableByteSpan &out_asn1_sig);

}  // namespace Crypto
}  // namespace chip
