// Key objects: the length rules per type, names, HMAC keys and random keys.
#include <gtest/gtest.h>

#include "crypto_fixture.h"
#include "nwp_sim.h"

namespace {

using crypto_test::Bytes;

// The type is a plain number, so that a row can also hold one that names no key type, such as 16.
struct LengthCase {
  uint32_t type;
  size_t length;
  VunoHalCryptoStatus expected;
};

// The rule differs by type. AES and ECDSA keys need one exact length, while HMAC keys may have 20
// bytes for SHA-256 or none at all. 996 bytes is the upper limit for the others. An uncompressed
// public key is one byte plus two coordinates: 1 + 2 * 28 = 57 for ECDSA-224, and 65 for
// ECDSA-256, so 64 is refused.
TEST(CryptoKeys, InitRawChecksTheLengthOfEachType) {
  static const LengthCase kCases[] = {
      {VunoHalCryptoKeyTypeAes128, 16, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeAes128, 20, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoKeyTypeAes192, 24, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeAes256, 16, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoKeyTypeHmacSha256, 20, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeHmacSha1, 0, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeEcdsaPriv224, 28, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeEcdsaPriv256, 31, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoKeyTypeEcdsaPub224, 57, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeEcdsaPub256, 64, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoKeyTypeCrtDerEcdsa256, 996, VunoHalCryptoStatusOk},
      {VunoHalCryptoKeyTypeMatterSetup, 997, VunoHalCryptoStatusInvalidParameter},
      {16, 4, VunoHalCryptoStatusInvalidParameter},
  };
  auto out = crypto_test::run([] {
    // As long as the longest row, so no case reads past the end of the buffer.
    const Bytes data(997, 0x5A);
    for (const LengthCase &c : kCases) {
      VunoHalCryptoKey *key = nullptr;
      EXPECT_EQ(vuno_hal_crypto_key_init_raw(&key, c.type, data.data(), c.length), c.expected)
          << "type " << c.type << " length " << c.length;
      if (c.expected != VunoHalCryptoStatusOk) {
        // A refusal must leave the pointer null, so nothing is freed on this path.
        EXPECT_EQ(key, nullptr);
        continue;
      }
      EXPECT_EQ(key->type, c.type);
      EXPECT_EQ(key->flags, 0u);
      EXPECT_EQ(key->length, c.length);
      // A key made from raw bytes has no flags set and does not count as wrapped.
      EXPECT_FALSE(vuno_hal_crypto_key_is_wrapped(key));
      vuno_hal_crypto_key_free(key);
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// The mode value is the index into kTypes: modes 0 to 3 must give types 3 to 6, in the order
// SHA-1, SHA-256, SHA-384 and SHA-512.
TEST(CryptoKeys, HmacKeysTakeTheTypeOfTheirMode) {
  auto out = crypto_test::run([] {
    const Bytes data(997, 1);
    const uint32_t kTypes[] = {3, 4, 5, 6};
    for (uint32_t mode = 0; mode < 4; ++mode) {
      VunoHalCryptoKey *key = nullptr;
      ASSERT_EQ(vuno_hal_crypto_key_init_hmac(&key, static_cast<VunoHalCryptoHmacShaMode>(mode), data.data(), 100),
                VunoHalCryptoStatusOk);
      EXPECT_EQ(key->type, kTypes[mode]);
      EXPECT_EQ(key->length, 100);
      vuno_hal_crypto_key_free(key);
    }
    VunoHalCryptoKey *key = nullptr;
    // One byte above the limit of 996 that raw keys have too.
    EXPECT_EQ(vuno_hal_crypto_key_init_hmac(&key, VunoHalCryptoHmacShaModeSha256, data.data(), 997),
              VunoHalCryptoStatusInvalidParameter);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// The position in kNames is the type number, so the order of the names is part of the check. 16 is
// the first number without a name, and the largest 32-bit value shows that the lookup stays within
// its bounds.
TEST(CryptoKeys, TypeNames) {
  const char *const kNames[] = {"AES-128",           "AES-192",           "AES-256",           "SHA-1",
                                "SHA-256",           "SHA-384",           "SHA-512",           "ECDSA-224",
                                "ECDSA-256",         "ECDSA-224-pub",     "ECDSA-256-pub",     "CSR-DER-ECDSA-256",
                                "CRT-DER-ECDSA-256", "Matter Attestation", "Matter Setup",     "Matter Device Info"};
  for (uint32_t type = 0; type < 16; ++type) EXPECT_STREQ(vuno_hal_crypto_get_key_type_name(type), kNames[type]);
  EXPECT_STREQ(vuno_hal_crypto_get_key_type_name(16), "Unknown");
  EXPECT_STREQ(vuno_hal_crypto_get_key_type_name(0xFFFFFFFFu), "Unknown");
}

// Types 0 to 8 are the AES, HMAC and private ECDSA keys. A random HMAC key is as long as the
// digest of its hash: 20, 32, 48 or 64 bytes.
TEST(CryptoKeys, RandomKeysHaveTheLengthOfTheirType) {
  auto out = crypto_test::run([] {
    const uint16_t kLengths[] = {16, 24, 32, 20, 32, 48, 64, 28, 32};
    for (uint32_t type = 0; type <= 8; ++type) {
      VunoHalCryptoKey *key = nullptr;
      ASSERT_EQ(vuno_hal_crypto_gen_random_key(&key, type), VunoHalCryptoStatusOk);
      EXPECT_EQ(key->type, type);
      EXPECT_EQ(key->length, kLengths[type]);
      EXPECT_EQ(key->flags, 0u);
      // Catches a key whose data was never filled. By chance a real random key of 16 bytes would
      // be all zero once in 2^128 draws.
      EXPECT_NE(Bytes(key->data, key->data + key->length), Bytes(key->length, 0));
      vuno_hal_crypto_key_free(key);
    }
    VunoHalCryptoKey *key = nullptr;
    // A public key has to be computed from a private one, so it cannot be drawn at random.
    EXPECT_EQ(vuno_hal_crypto_gen_random_key(&key, VunoHalCryptoKeyTypeEcdsaPub224),
              VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(key, nullptr);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// Unlike free() in C, this function does not accept null, so callers must free only keys they
// really got.
TEST(CryptoKeys, FreeingANullKeyIsFatal) {
  auto out = crypto_test::run([] { vuno_hal_crypto_key_free(nullptr); });
  EXPECT_TRUE(out.halted);
  EXPECT_NE(out.log.find("vuno_check failed"), std::string::npos) << out.log;
}

}  // namespace
