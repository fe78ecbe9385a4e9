// The crypto backend's hashes, MACs, key derivations, AES-CCM, random
// numbers and secret helpers, on mbedTLS and the hardware generator. The
// contexts are the caller's own, so no lock is needed.
#include <string.h>

#include "crypto_errors.h"
#include "matter/crypto/crypto_pal.h"
#include "mbedtls/ccm.h"
#include "mbedtls/hkdf.h"
#include "mbedtls/md.h"
#include "mbedtls/pkcs5.h"
#include "mbedtls/platform_util.h"
#include "mbedtls/sha256.h"
#include "vuno_hal/random.h"

namespace chip {
namespace Crypto {
namespace {

// The mbedTLS state lives inside the opaque buffer through a cast. If a library configuration
// makes that state larger, the build stops here instead of the state overrunning the buffer.
static_assert(sizeof(mbedtls_sha256_context) <= sizeof(HashSHA256OpaqueContext), "the SHA-256 state must fit");
static_assert(alignof(mbedtls_sha256_context) <= 8, "the SHA-256 state's alignment");

mbedtls_sha256_context *ToContext(HashSHA256OpaqueContext &context) {
  return reinterpret_cast<mbedtls_sha256_context *>(context.mOpaque);
}

// Gives null when mbedTLS is built without SHA-256, so the functions using it depend on that
// option.
const mbedtls_md_info_t *Sha256() { return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256); }

}  // namespace

CHIP_ERROR Hash_SHA256(const uint8_t *data, size_t data_length, uint8_t *out_buffer) {
  VerifyOrReturnError(out_buffer != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(data != nullptr || data_length == 0, CHIP_ERROR_INVALID_ARGUMENT);
  return Internal::FromMbedTLS(mbedtls_sha256_ret(data, data_length, out_buffer, 0));
}

// Initializing here gives the destructor's Clear a valid context even if Begin is never called.
Hash_SHA256_stream::Hash_SHA256_stream() { mbedtls_sha256_init(ToContext(mContext)); }

Hash_SHA256_stream::~Hash_SHA256_stream() { Clear(); }

// Must come before the first AddData, and again after Finish or Clear, to start a new message. The
// context is initialized afresh because Clear leaves it zeroed.
CHIP_ERROR Hash_SHA256_stream::Begin() {
  mbedtls_sha256_init(ToContext(mContext));
  return Internal::FromMbedTLS(mbedtls_sha256_starts_ret(ToContext(mContext), 0));
}

CHIP_ERROR Hash_SHA256_stream::AddData(const ByteSpan data) {
  return Internal::FromMbedTLS(mbedtls_sha256_update_ret(ToContext(mContext), data.data(), data.size()));
}

// Gives the digest of the data added so far and leaves the stream open: after adding "ab",
// GetDigest returns the hash of "ab", and adding "c" then leads to the hash of "abc".
CHIP_ERROR Hash_SHA256_stream::GetDigest(MutableByteSpan &out_buffer) {
  VerifyOrReturnError(out_buffer.size() >= kSHA256_Hash_Length, CHIP_ERROR_BUFFER_TOO_SMALL);
  // Finish a copy, so that the stream can go on.
  mbedtls_sha256_context copy;
  mbedtls_sha256_init(&copy);
  mbedtls_sha256_clone(&copy, ToContext(mContext));
  const int result = mbedtls_sha256_finish_ret(&copy, out_buffer.data());
  // Freed before the result is checked, so the copied state is wiped on failure too.
  mbedtls_sha256_free(&copy);
  ReturnErrorOnFailure(Internal::FromMbedTLS(result));
  // Shrinks the caller's span to the 32 bytes written; a 64-byte span comes back with size 32.
  out_buffer.reduce_size(kSHA256_Hash_Length);
  return CHIP_NO_ERROR;
}

// Works on the stream's own context, unlike GetDigest, so the stream cannot take more data until
// the next Begin. A span that is too small is refused before the state is touched.
CHIP_ERROR Hash_SHA256_stream::Finish(MutableByteSpan &out_buffer) {
  VerifyOrReturnError(out_buffer.size() >= kSHA256_Hash_Length, CHIP_ERROR_BUFFER_TOO_SMALL);
  ReturnErrorOnFailure(Internal::FromMbedTLS(mbedtls_sha256_finish_ret(ToContext(mContext), out_buffer.data())));
  out_buffer.reduce_size(kSHA256_Hash_Length);
  return CHIP_NO_ERROR;
}

// The library releases its context first, while it is still intact. The wipe then covers the whole
// opaque buffer, including the bytes beyond the mbedTLS state.
void Hash_SHA256_stream::Clear() {
  mbedtls_sha256_free(ToContext(mContext));
  mbedtls_platform_zeroize(mContext.mOpaque, sizeof mContext.mOpaque);
}

// An empty key or an empty message is refused here, although the plain hash accepts empty input.
// out_length is only a minimum: 32 bytes are written however large the buffer is.
CHIP_ERROR HMAC_sha::HMAC_SHA256(const uint8_t *key, size_t key_length, const uint8_t *message, size_t message_length,
                                 uint8_t *out_buffer, size_t out_length) {
  VerifyOrReturnError(key != nullptr && key_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(message != nullptr && message_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(out_buffer != nullptr && out_length >= kSHA256_Hash_Length, CHIP_ERROR_INVALID_ARGUMENT);
  return Internal::FromMbedTLS(mbedtls_md_hmac(Sha256(), key, key_length, message, message_length, out_buffer));
}

CHIP_ERROR HMAC_sha::HMAC_SHA256(const Hmac128KeyHandle &key, const uint8_t *message, size_t message_length,
                                 uint8_t *out_buffer, size_t out_length) {
  // sizeof gives the key's length only while As() yields the array itself. If it returned a
  // pointer, just the first 4 or 8 bytes of the key would be used.
  return HMAC_SHA256(key.As(), sizeof(key.As()), message, message_length, out_buffer, out_length);
}

// The salt may be empty, in which case HKDF uses a block of zeros, but the secret and info may
// not. The output can be at most 255 * 32 = 8160 bytes; mbedTLS refuses more, which appears here
// as CHIP_ERROR_INTERNAL.
CHIP_ERROR HKDF_sha::HKDF_SHA256(const uint8_t *secret, size_t secret_length, const uint8_t *salt, size_t salt_length,
                                 const uint8_t *info, size_t info_length, uint8_t *out_buffer, size_t out_length) {
  VerifyOrReturnError(secret != nullptr && secret_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(salt_length == 0 || salt != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(info != nullptr && info_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(out_buffer != nullptr && out_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  // mbedTLS takes the salt before the secret, the reverse of this method's order. Both are byte
  // pointers with lengths, so the compiler would not notice a swap.
  return Internal::FromMbedTLS(
      mbedtls_hkdf(Sha256(), salt, salt_length, secret, secret_length, info, info_length, out_buffer, out_length));
}

CHIP_ERROR PBKDF2_sha256::pbkdf2_sha256(const uint8_t *password, size_t plen, const uint8_t *salt, size_t slen,
                                        unsigned int iteration_count, uint32_t key_length, uint8_t *output) {
  VerifyOrReturnError(password != nullptr && plen > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(salt != nullptr && slen >= kSpake2p_Min_PBKDF_Salt_Length && slen <= kSpake2p_Max_PBKDF_Salt_Length,
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(output != nullptr && key_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  mbedtls_md_context_t context;
  mbedtls_md_init(&context);
  // The final 1 makes mbedTLS allocate the HMAC buffers that PBKDF2 needs. The setup can therefore
  // fail for lack of memory, and the derivation is then skipped.
  int result = mbedtls_md_setup(&context, Sha256(), 1);
  if (result == 0) {
    result = mbedtls_pkcs5_pbkdf2_hmac(&context, password, plen, salt, slen, iteration_count, key_length, output);
  }
  // Runs after a failed setup as well, which is valid because the context was initialized first.
  mbedtls_md_free(&context);
  return Internal::FromMbedTLS(result);
}

namespace {

// Shared by encryption and decryption. A nonce is only checked for being present: CCM takes 7 to
// 13 bytes, and mbedTLS rejects other lengths later, so a 5-byte nonce ends in
// CHIP_ERROR_INTERNAL, not CHIP_ERROR_INVALID_ARGUMENT.
CHIP_ERROR CheckCcmArguments(const uint8_t *nonce, size_t nonce_length, const uint8_t *tag, size_t tag_length) {
  VerifyOrReturnError(nonce != nullptr && nonce_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(tag != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(tag_length == 8 || tag_length == 12 || tag_length == 16, CHIP_ERROR_INVALID_ARGUMENT);
  return CHIP_NO_ERROR;
}

}  // namespace

// With an empty plaintext both text pointers may be null, and the tag then authenticates only the
// additional data. A nonce must not be used twice with the same key, since CCM loses its
// protection then; keeping it unique is up to the caller.
CHIP_ERROR AES_CCM_encrypt(const uint8_t *plaintext, size_t plaintext_length, const uint8_t *aad, size_t aad_length,
                           const Aes128KeyHandle &key, const uint8_t *nonce, size_t nonce_length, uint8_t *ciphertext,
                           uint8_t *tag, size_t tag_length) {
  ReturnErrorOnFailure(CheckCcmArguments(nonce, nonce_length, tag, tag_length));
  VerifyOrReturnError(plaintext_length == 0 || (plaintext != nullptr && ciphertext != nullptr),
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(aad_length == 0 || aad != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  mbedtls_ccm_context context;
  mbedtls_ccm_init(&context);
  // The key size is given in bits: 128 for a 16-byte key.
  int result = mbedtls_ccm_setkey(&context, MBEDTLS_CIPHER_ID_AES, key.As(), 128);
  if (result == 0) {
    result = mbedtls_ccm_encrypt_and_tag(&context, plaintext_length, nonce, nonce_length, aad, aad_length, plaintext,
                                         ciphertext, tag, tag_length);
  }
  mbedtls_ccm_free(&context);
  return Internal::FromMbedTLS(result);
}

// Use the plaintext only on success. mbedTLS decrypts while it computes the tag and wipes the
// output if the tags differ. A wrong tag gives the same CHIP_ERROR_INTERNAL as other library
// failures, and only the logged text shows the difference.
CHIP_ERROR AES_CCM_decrypt(const uint8_t *ciphertext, size_t ciphertext_length, const uint8_t *aad, size_t aad_length,
                           const uint8_t *tag, size_t tag_length, const Aes128KeyHandle &key, const uint8_t *nonce,
                           size_t nonce_length, uint8_t *plaintext) {
  ReturnErrorOnFailure(CheckCcmArguments(nonce, nonce_length, tag, tag_length));
  VerifyOrReturnError(ciphertext_length == 0 || (ciphertext != nullptr && plaintext != nullptr),
                      CHIP_ERROR_INVALID_ARGUMENT);
  VerifyOrReturnError(aad_length == 0 || aad != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  mbedtls_ccm_context context;
  mbedtls_ccm_init(&context);
  int result = mbedtls_ccm_setkey(&context, MBEDTLS_CIPHER_ID_AES, key.As(), 128);
  if (result == 0) {
    result = mbedtls_ccm_auth_decrypt(&context, ciphertext_length, nonce, nonce_length, aad, aad_length, ciphertext,
                                      plaintext, tag, tag_length);
  }
  mbedtls_ccm_free(&context);
  return Internal::FromMbedTLS(result);
}

// The generator call reports no status, so bad arguments are the only failure a caller can see.
CHIP_ERROR DRBG_get_bytes(uint8_t *out_buffer, size_t out_length) {
  VerifyOrReturnError(out_buffer != nullptr && out_length > 0, CHIP_ERROR_INVALID_ARGUMENT);
  vuno_hal_random_fill_buf(out_buffer, out_length);
  return CHIP_NO_ERROR;
}

namespace {
template <class T>
T RandomValue() {
  // The pointer is not null and the size is at least 1, so DRBG_get_bytes cannot refuse the call
  // and its result can be dropped.
  T value = 0;
  (void)DRBG_get_bytes(reinterpret_cast<uint8_t *>(&value), sizeof value);
  return value;
}
}  // namespace

uint8_t GetRandU8() { return RandomValue<uint8_t>(); }
uint16_t GetRandU16() { return RandomValue<uint16_t>(); }
uint32_t GetRandU32() { return RandomValue<uint32_t>(); }
uint64_t GetRandU64() { return RandomValue<uint64_t>(); }

// mbedtls_platform_zeroize is used because a compiler may remove a plain memset on a buffer that
// is not read again.
void ClearSecretData(uint8_t *buf, size_t len) { mbedtls_platform_zeroize(buf, len); }

// Reads all n bytes wherever the first difference lies, so the time taken does not reveal how much
// of a secret matched. With n of 0 the buffers count as equal.
bool IsBufferContentEqualConstantTime(const void *a, const void *b, size_t n) {
  const auto *left = static_cast<const volatile uint8_t *>(a);
  const auto *right = static_cast<const volatile uint8_t *>(b);
  uint8_t difference = 0;
  // Each differing bit is kept by the OR: 0x12 against 0x13 sets 0x01, and later equal bytes
  // cannot clear it. The volatile reads keep the compiler from ending the loop early.
  for (size_t i = 0; i < n; ++i) difference |= left[i] ^ right[i];
  return difference == 0;
}

}  // namespace Crypto
}  // namespace chip
