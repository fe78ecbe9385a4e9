// The certificate-signing request over a key pair: PKCS#10 (RFC 2986)
// with the subject O=CSR, the P-256 public key, no attributes, signed with
// ECDSA-SHA256.
#include <string.h>

#include "matter/crypto/crypto_pal.h"

namespace chip {
namespace Crypto {
namespace {

// A tiny DER writer into a fixed buffer; any overflow makes it fail.
class DerWriter {
 public:
  DerWriter(uint8_t *buf, size_t size) : mBuf(buf), mSize(size) {}
  void Bytes(const uint8_t *data, size_t length) {
    // Since mLength never exceeds mSize, the subtraction cannot wrap. A write that does not fit
    // copies nothing, and the failure sticks, so a caller can chain writes and test Failed() once
    // at the end.
    if (mFailed || length > mSize - mLength) {
      mFailed = true;
      return;
    }
    memcpy(mBuf + mLength, data, length);
    mLength += length;
  }
  void Byte(uint8_t value) { Bytes(&value, 1); }
  // A tag and a length of up to 65535.
  void Header(uint8_t tag, size_t length) {
    Byte(tag);
    if (length < 0x80) {
      Byte(static_cast<uint8_t>(length));
    } else if (length < 0x100) {
      Byte(0x81);
      Byte(static_cast<uint8_t>(length));
    } else {
      Byte(0x82);
      Byte(static_cast<uint8_t>(length >> 8));
      Byte(static_cast<uint8_t>(length));
    }
  }
  size_t Length() const { return mLength; }
  bool Failed() const { return mFailed; }

 private:
  uint8_t *mBuf;
  size_t mSize;
  size_t mLength = 0;
  bool mFailed = false;
};

// Each OID array carries its own tag and length octets, so it goes out through Bytes() and its
// sizeof is the full encoded size.
constexpr uint8_t kOidOrganizationName[] = {0x06, 0x03, 0x55, 0x04, 0x0A};
constexpr uint8_t kOidEcPublicKey[] = {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
constexpr uint8_t kOidPrime256v1[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07};
constexpr uint8_t kOidEcdsaWithSha256[] = {0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02};
constexpr char kSubjectOrganization[] = "CSR";

// Must pick the same length form as DerWriter::Header, because enclosing lengths are computed from
// it before anything is written: 66 gives 2 bytes, 201 gives 3.
size_t HeaderLength(size_t length) { return length < 0x80 ? 2 : (length < 0x100 ? 3 : 4); }

}  // namespace

// Builds and signs the request info in a local buffer, then wraps it with the signature in the
// caller's span. The span is cut to the encoded size only on success.
CHIP_ERROR GenerateCertificateSigningRequest(const P256KeypairBase *keypair, MutableByteSpan &csr_span) {
  VerifyOrReturnError(keypair != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(csr_span.size() >= kMIN_CSR_Buffer_Size, CHIP_ERROR_BUFFER_TOO_SMALL);
  const P256PublicKey &publicKey = keypair->Pubkey();

  // CertificationRequestInfo.
  uint8_t info[160];
  DerWriter w(info, sizeof info);
  // DER puts a length before its content, so sizes are summed from the innermost element outwards.
  // The -1 drops the string's terminating NUL: 2 + 3 = 5, then 10, 12 and 14 for the enclosing
  // levels.
  const size_t attribute_length = 2 + (sizeof kSubjectOrganization - 1);
  const size_t atv_length = sizeof kOidOrganizationName + attribute_length;
  const size_t rdn_length = 2 + atv_length;
  const size_t name_length = 2 + rdn_length;
  const size_t algorithm_length = sizeof kOidEcPublicKey + sizeof kOidPrime256v1;
  const size_t key_bits_length = 1 + kP256_PublicKey_Length;
  // With a 65-byte key this is 2 + 19 + 2 + 66 = 89.
  const size_t spki_length = 2 + algorithm_length + HeaderLength(key_bits_length) + key_bits_length;
  // Version, name, key info and the empty attributes: 3 + 2 + 14 + 2 + 89 + 2 = 112, so info holds
  // 114 bytes with its own header. An added field must be counted here as well as written below.
  const size_t info_length = 3 + 2 + name_length + HeaderLength(spki_length) + spki_length + 2;
  w.Header(0x30, info_length);
  const uint8_t version[] = {0x02, 0x01, 0x00};
  w.Bytes(version, sizeof version);
  w.Header(0x30, name_length);
  w.Header(0x31, rdn_length);
  w.Header(0x30, atv_length);
  w.Bytes(kOidOrganizationName, sizeof kOidOrganizationName);
  w.Header(0x0C, sizeof kSubjectOrganization - 1);
  w.Bytes(reinterpret_cast<const uint8_t *>(kSubjectOrganization), sizeof kSubjectOrganization - 1);
  w.Header(0x30, spki_length);
  w.Header(0x30, algorithm_length);
  w.Bytes(kOidEcPublicKey, sizeof kOidEcPublicKey);
  w.Bytes(kOidPrime256v1, sizeof kOidPrime256v1);
  w.Header(0x03, key_bits_length);
  // A BIT STRING starts with its count of unused bits, zero here; key_bits_length includes this
  // byte.
  w.Byte(0x00);
  w.Bytes(publicKey.ConstBytes(), kP256_PublicKey_Length);
  w.Header(0xA0, 0);  // no attributes
  VerifyOrReturnError(!w.Failed(), CHIP_ERROR_INTERNAL);

  P256ECDSASignature signature;
  // The signature covers the info bytes with their outer header, and the same bytes are copied to
  // the output below.
  ReturnErrorOnFailure(keypair->ECDSA_sign_msg(info, w.Length(), signature));
  uint8_t der_signature[kMax_ECDSA_Signature_Length_Der];
  MutableByteSpan der(der_signature);
  ReturnErrorOnFailure(EcdsaRawSignatureToAsn1(kP256_FE_Length, signature.Span(), der));

  const size_t sig_algorithm_length = sizeof kOidEcdsaWithSha256;
  // The DER signature varies in length, so its size is read only after the conversion has trimmed
  // the span.
  const size_t sig_bits_length = 1 + der.size();
  // For a 72-byte DER signature: 114 + 2 + 10 + 2 + 73 = 201, which needs a 3-byte outer header
  // and makes 204 bytes in all.
  const size_t total_length = w.Length() + 2 + sig_algorithm_length + HeaderLength(sig_bits_length) + sig_bits_length;
  DerWriter out(csr_span.data(), csr_span.size());
  out.Header(0x30, total_length);
  out.Bytes(info, w.Length());
  out.Header(0x30, sig_algorithm_length);
  out.Bytes(kOidEcdsaWithSha256, sizeof kOidEcdsaWithSha256);
  out.Header(0x03, sig_bits_length);
  out.Byte(0x00);
  out.Bytes(der.data(), der.size());
  VerifyOrReturnError(!out.Failed(), CHIP_ERROR_BUFFER_TOO_SMALL);
  csr_span.reduce_size(out.Length());
  return CHIP_NO_ERROR;
}

}  // namespace Crypto
}  // namespace chip
