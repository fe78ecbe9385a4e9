// Key wrapping: wrapped sizes, round trips through every engine (a wrapped
// key gives what the plain key gives), the device-bound key-encryption key,
// an engine that cannot wrap, and refused requests.
#include <cstring>

#include "ecdsa_support.h"
#include "sl_si91x_aes.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_wrap.h"

namespace {

const char kWrapIv[] = "vuno-wrap-iv-v01";  // 16 characters, as the firmware fixes one

// Every helper uses the same IV by default, because a wrapped key opens correctly only with the IV
// it was wrapped with.
class NwpKeyWrapTest : public NwpTest {
 protected:
  // Wraps `key` as the firmware's crypto layer does; `hmac_mode` 0 for an
  // AES or ECDSA key. Returns the status; `wrapped` gets the wrapped bytes.
  sl_status_t wrap(const Bytes &key, uint8_t hmac_mode, Bytes &wrapped) {
    sl_si91x_wrap_config_t config{};
    config.key_type = SL_SI91X_TRANSPARENT_KEY;
    config.key_size = static_cast<uint32_t>(key.size());
    // Padding and the hash mode go together: both are set for an HMAC key and both are zero for an
    // AES or ECDSA key.
    config.padding = hmac_mode != 0 ? 1 : 0;
    config.hmac_sha_mode = hmac_mode;
    config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    std::memcpy(config.wrap_iv, kWrapIv, SL_SI91X_IV_SIZE);
    std::memcpy(config.key_buffer, key.data(), key.size());
    // The buffer is larger than any wrapped key expected here and filled with 0xEE, so that
    // untouched bytes can be recognised afterwards.
    Bytes out(1424, 0xEE);
    const sl_status_t status = sl_si91x_wrap(&config, out.data());
    // Has to be read after the call: for an HMAC key the engine puts the padded size in key_size,
    // for example 32 for a 20-byte key. AES and ECDSA keys take the fixed wrapped size whatever
    // their length.
    const size_t size = hmac_mode != 0 ? config.key_size : SL_SI91X_WRAPPED_KEY_SIZE;
    // Also done after a failure, when the caller sees whether the output was left alone.
    wrapped.assign(out.begin(), out.begin() + static_cast<long>(size));
    if (status == SL_STATUS_OK) {
      EXPECT_EQ(out[size], 0xEE) << "written past the wrapped key";
    }
    return status;
  }

  // Encrypts one fixed block, so equal results mean that the engine used equal keys. `key_size` is
  // the size of the plain key even when `wrapped` is set: a wrapped AES-128 key passes 32 bytes in
  // `key_bytes` but 16 here.
  Bytes aes_ecb(const Bytes &key_bytes, uint32_t key_size, bool wrapped, const char *iv = kWrapIv) {
    const Bytes plain = from_hex("00112233445566778899aabbccddeeff");
    sl_si91x_aes_config_t config{};
    config.aes_mode = SL_SI91X_AES_ECB;
    config.encrypt_decrypt = SL_SI91X_AES_ENCRYPT;
    config.msg = plain.data();
    config.msg_length = 16;
    config.key_config.key_type = wrapped ? SL_SI91X_WRAPPED_KEY : SL_SI91X_TRANSPARENT_KEY;
    config.key_config.key_size = key_size;
    config.key_config.wrap_iv_mode = wrapped ? SL_SI91X_WRAP_IV_CBC_MODE : 0;
    if (wrapped) std::memcpy(config.key_config.wrap_iv, iv, SL_SI91X_IV_SIZE);
    std::memcpy(config.key_config.key_buffer, key_bytes.data(), key_bytes.size());
    Bytes out(16);
    EXPECT_EQ(sl_si91x_aes(&config, out.data()), SL_STATUS_OK);
    return out;
  }

  // Differs from aes_ecb in two ways: the key size is that of the bytes passed, so a wrapped key
  // gives its padded size, and the key is handed over by pointer and not copied into the request.
  Bytes hmac(uint8_t mode, const Bytes &key_bytes, bool wrapped) {
    const Bytes message = from_text("what do ya want for nothing?");
    sl_si91x_hmac_config_t config{};
    config.hmac_mode = mode;
    config.msg = message.data();
    config.msg_length = static_cast<uint32_t>(message.size());
    config.key_config.key_type = wrapped ? SL_SI91X_WRAPPED_KEY : SL_SI91X_TRANSPARENT_KEY;
    config.key_config.key_size = static_cast<uint32_t>(key_bytes.size());
    config.key_config.wrap_iv_mode = wrapped ? SL_SI91X_WRAP_IV_CBC_MODE : 0;
    if (wrapped) std::memcpy(config.key_config.wrap_iv, kWrapIv, SL_SI91X_IV_SIZE);
    config.key_config.key = key_bytes.data();
    // Holds the longest digest, that of SHA-512. It starts as zeros, so results of shorter hashes
    // can be compared as whole buffers.
    Bytes out(64);
    EXPECT_EQ(sl_si91x_hmac(&config, out.data()), SL_STATUS_OK);
    return out;
  }
};

// All three AES key sizes give 32 wrapped bytes, and the start of the wrapped form must differ
// from the plain key.
TEST_F(NwpKeyWrapTest, WrappedAesKeysEncryptAsThePlainKeys) {
  for (size_t size : {16u, 24u, 32u}) {
    SCOPED_TRACE(size);
    Bytes key(size);
    for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(i);
    Bytes wrapped;
    ASSERT_EQ(wrap(key, 0, wrapped), SL_STATUS_OK);
    ASSERT_EQ(wrapped.size(), 32u);
    EXPECT_NE(Bytes(wrapped.begin(), wrapped.begin() + static_cast<long>(size)), key);
    EXPECT_EQ(aes_ecb(wrapped, static_cast<uint32_t>(size), true),
              aes_ecb(key, static_cast<uint32_t>(size), false));
  }
  // FIPS 197 C.1 through a wrapped key.
  Bytes wrapped;
  // A known answer is needed as well: the comparison in the loop would also hold if the wrapped
  // and plain paths were wrong in the same way.
  ASSERT_EQ(wrap(from_hex("000102030405060708090a0b0c0d0e0f"), 0, wrapped), SL_STATUS_OK);
  EXPECT_EQ(aes_ecb(wrapped, 16, true), from_hex("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST_F(NwpKeyWrapTest, WrappedEcdsaKeysSignAsThePlainKeys) {
  const Bytes message = from_text("sample");
  for (uint8_t curve : {SL_SI91X_ECC_SECP224R1, SL_SI91X_ECC_SECP256R1}) {
    SCOPED_TRACE(int(curve));
    // 0x5A repeated is not zero and lies below the order of both curves, so it is a valid scalar
    // for each.
    const Bytes key(scalar_size(curve), 0x5A);
    Bytes wrapped;
    ASSERT_EQ(wrap(key, 0, wrapped), SL_STATUS_OK);

    sl_si91x_ecdsa_config_t plain = sign_request(curve, SL_SI91X_ECDSA_SHA_256, key, message);
    // The private key length is now 32 on both curves, although the plain P-224 scalar has 28
    // bytes.
    sl_si91x_ecdsa_config_t sealed = sign_request(curve, SL_SI91X_ECDSA_SHA_256, wrapped, message);
    // sign_request marks each key as transparent. The type, IV mode and IV must be replaced, or
    // the wrapped bytes would be taken as the scalar itself.
    sealed.key_config.key_type = SL_SI91X_WRAPPED_KEY;
    sealed.key_config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    std::memcpy(sealed.key_config.wrap_iv, kWrapIv, SL_SI91X_IV_SIZE);
    Bytes plain_signature(72);
    Bytes sealed_signature(72);
    ASSERT_EQ(sl_si91x_ecdsa(&plain, plain_signature.data()), SL_STATUS_OK);
    ASSERT_EQ(sl_si91x_ecdsa(&sealed, sealed_signature.data()), SL_STATUS_OK);
    ASSERT_EQ(sealed.signature_length, plain.signature_length);
    EXPECT_EQ(sealed_signature, plain_signature);  // deterministic: same key, same signature
  }
}

// `wrapped_size` is `key_size` rounded up to a multiple of 16: 20 gives 32, 70 gives 80, and 48
// stays 48.
struct HmacWrapCase {
  uint8_t mode;
  size_t key_size;
  size_t wrapped_size;
};

// HMAC itself fills a key shorter than the hash block with zeros, so zero padding within the block
// leaves the MAC unchanged. The block is 64 bytes for SHA-1 and SHA-256 and 128 for SHA-384 and
// SHA-512. The 144-byte key exceeds its block but is already a multiple of 16, so nothing is
// added.
TEST_F(NwpKeyWrapTest, WrappedHmacKeysArePaddedToSixteenAndMacAsThePlainKeys) {
  const HmacWrapCase cases[] = {
      {SL_SI91X_HMAC_SHA_1, 20, 32},    {SL_SI91X_HMAC_SHA_256, 32, 32},
      {SL_SI91X_HMAC_SHA_256, 20, 32},  {SL_SI91X_HMAC_SHA_384, 48, 48},
      {SL_SI91X_HMAC_SHA_384, 70, 80},  {SL_SI91X_HMAC_SHA_512, 64, 64},
      {SL_SI91X_HMAC_SHA_512, 128, 128}, {SL_SI91X_HMAC_SHA_256, 144, 144},
  };
  for (const HmacWrapCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " size " << c.key_size);
    Bytes key(c.key_size);
    // Wraps at index 128, where the byte becomes 0x00.
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x80 + i);
    Bytes wrapped;
    ASSERT_EQ(wrap(key, c.mode, wrapped), SL_STATUS_OK);
    EXPECT_EQ(wrapped.size(), c.wrapped_size);
    EXPECT_EQ(hmac(c.mode, wrapped, true), hmac(c.mode, key, false));
  }
}

// A key longer than the block is hashed first, so added zeros would change the MAC. 70 bytes would
// become 80, beyond the 64 of SHA-256; 131 would become 144, beyond the 128 of SHA-512. The same
// 70 bytes are accepted for SHA-384.
TEST_F(NwpKeyWrapTest, HmacKeysThatPaddingWouldChangeAreRefused) {
  Bytes wrapped;
  EXPECT_EQ(wrap(Bytes(131, 0xaa), SL_SI91X_HMAC_SHA_256, wrapped), SL_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(wrap(Bytes(70, 0xaa), SL_SI91X_HMAC_SHA_256, wrapped), SL_STATUS_INVALID_PARAMETER);
  EXPECT_EQ(wrap(Bytes(131, 0xaa), SL_SI91X_HMAC_SHA_512, wrapped), SL_STATUS_INVALID_PARAMETER);
}

TEST_F(NwpKeyWrapTest, WrappedKeysAreBoundToTheDeviceAndTheIv) {
  const Bytes key = from_hex("000102030405060708090a0b0c0d0e0f");
  const Bytes expected = aes_ecb(key, 16, false);
  Bytes wrapped;
  ASSERT_EQ(wrap(key, 0, wrapped), SL_STATUS_OK);
  // A wrong IV is not reported: aes_ecb still expects SL_STATUS_OK, and only the ciphertext shows
  // that another key was used.
  EXPECT_NE(aes_ecb(wrapped, 16, true, "another-iv-12345"), expected);

  uint8_t other_kek[32];
  std::memset(other_kek, 0x42, sizeof(other_kek));
  // From here on the device has another key-encryption key. The earlier wrapped bytes no longer
  // give the right key, again without an error status, and the plain key has to be wrapped anew.
  nwp_sim_set_key_encryption_key(other_kek);
  EXPECT_NE(aes_ecb(wrapped, 16, true), expected);
  Bytes rewrapped;
  ASSERT_EQ(wrap(key, 0, rewrapped), SL_STATUS_OK);
  EXPECT_NE(rewrapped, wrapped);
  EXPECT_EQ(aes_ecb(rewrapped, 16, true), expected);
}

TEST_F(NwpKeyWrapTest, AnEngineWithoutWrappingAnswersUnavailable) {
  NwpSimConfig config = nwp_sim_default_config();
  config.key_wrapping = false;
  nwp_sim_configure(config);
  Bytes wrapped;
  EXPECT_EQ(wrap(Bytes(16, 0), 0, wrapped), SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE);
  // The helper copies the first 32 bytes even on failure, so this shows that the engine wrote
  // nothing there.
  EXPECT_EQ(wrapped, Bytes(32, 0xEE));
  // Pins the number itself, so a changed definition of the constant is noticed.
  EXPECT_EQ(SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE, 0x1CCA1u);
}

// Each case spoils a request that is otherwise valid, so the refusal can be put down to that
// change.
TEST_F(NwpKeyWrapTest, MalformedWrapRequestsAreRefused) {
  struct Case {
    const char *name;
    void (*change)(sl_si91x_wrap_config_t &);
  };
  // 33 is one byte above the largest AES key. "HMAC mode 0" asks for padding without naming a
  // hash. 1408 is a multiple of 16 and needs no padding, so its refusal is about the length.
  const Case cases[] = {
      {"already wrapped", [](sl_si91x_wrap_config_t &c) { c.key_type = SL_SI91X_WRAPPED_KEY; }},
      {"ECB IV mode", [](sl_si91x_wrap_config_t &c) { c.wrap_iv_mode = 0; }},
      {"empty key", [](sl_si91x_wrap_config_t &c) { c.key_size = 0; }},
      {"33-byte AES key", [](sl_si91x_wrap_config_t &c) { c.key_size = 33; }},
      {"padding 2", [](sl_si91x_wrap_config_t &c) { c.padding = 2; }},
      {"HMAC mode 0", [](sl_si91x_wrap_config_t &c) { c.padding = 1; }},
      {"HMAC key of 1408", [](sl_si91x_wrap_config_t &c) {
         c.padding = 1;
         c.hmac_sha_mode = SL_SI91X_HMAC_SHA_256;
         c.key_size = 1408;
       }},
  };
  for (const Case &c : cases) {
    sl_si91x_wrap_config_t config{};
    config.key_size = 16;
    config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    // Runs after the defaults are set, since it overrides some of them.
    c.change(config);
    uint8_t out[1424];
    EXPECT_EQ(sl_si91x_wrap(&config, out), SL_STATUS_INVALID_PARAMETER) << c.name;
  }
}

}  // namespace
