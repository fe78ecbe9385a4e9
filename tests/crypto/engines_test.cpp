// AES, SHA and HMAC through the layer: published known-answer vectors and
// the layer's own parameter rules.
#include <gtest/gtest.h>

#include "crypto_fixture.h"
#include "nwp_sim.h"

namespace {

using crypto_test::Bytes;
using crypto_test::from_hex;
using crypto_test::from_text;
using crypto_test::to_hex;

// One known answer, checked in both directions. The key, iv, plain and cipher fields are hex text
// that from_hex turns into bytes in the test. The results are compared as text too, so the digits
// must be written the way to_hex prints them.
struct AesVector {
  const char *name;
  // Has to agree with the length of the key string: 32 hex digits for AES-128, 48 for AES-192 and
  // 64 for AES-256.
  uint32_t key_type;
  VunoHalCryptoAesMode mode;
  const char *key;
  const char *iv;  // null for ECB
  const char *plain;
  const char *cipher;
};

// FIPS 197 appendix C; SP 800-38A F.2.1 (CBC-AES128) and F.5.1 (CTR-AES128).
const AesVector kAesVectors[] = {
    {"FIPS197-C1", VunoHalCryptoKeyTypeAes128, VunoHalCryptoAesModeEcb, "000102030405060708090a0b0c0d0e0f", nullptr,
     "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS197-C2", VunoHalCryptoKeyTypeAes192, VunoHalCryptoAesModeEcb,
     "000102030405060708090a0b0c0d0e0f1011121314151617", nullptr, "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"FIPS197-C3", VunoHalCryptoKeyTypeAes256, VunoHalCryptoAesModeEcb,
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", nullptr,
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"SP800-38A-F.2.1", VunoHalCryptoKeyTypeAes128, VunoHalCryptoAesModeCbc, "2b7e151628aed2a6abf7158809cf4f3c",
     "000102030405060708090a0b0c0d0e0f",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"},
    {"SP800-38A-F.5.1", VunoHalCryptoKeyTypeAes128, VunoHalCryptoAesModeCtr, "2b7e151628aed2a6abf7158809cf4f3c",
     "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51",
     "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"},
};

// Encrypts the plain text of each vector, then decrypts the result with the same handle. The
// caller passes the same iv to both calls, so a handle that carried chaining state over from the
// encryption would fail the CBC and CTR rows.
TEST(CryptoAes, KnownAnswersBothWays) {
  // An ASSERT inside the lambda returns from the lambda only. The checks after run still execute,
  // and a key or handle that was not released by then can show up as a heap leak as well.
  auto out = crypto_test::run([] {
    for (const AesVector &v : kAesVectors) {
      SCOPED_TRACE(v.name);
      VunoHalCryptoKey *key = crypto_test::make_key(v.key_type, from_hex(v.key));
      VunoHalCryptoAes *aes = nullptr;
      ASSERT_EQ(vuno_hal_crypto_aes_init(&aes, v.mode, key), VunoHalCryptoStatusOk);
      vuno_hal_crypto_key_free(key);  // the handle holds its own copy
      const Bytes iv = v.iv != nullptr ? from_hex(v.iv) : Bytes();
      // ECB gets an explicit null pointer; data() of an empty Bytes is not relied on to be null.
      const uint8_t *iv_ptr = v.iv != nullptr ? iv.data() : nullptr;
      const Bytes plain = from_hex(v.plain);
      // The output is exactly as long as the input, with no padding block: the SP 800-38A rows
      // take 32 bytes and give 32 bytes.
      Bytes result(plain.size());
      ASSERT_EQ(vuno_hal_crypto_aes_encrypt(aes, iv_ptr, plain.data(), plain.size(), result.data()),
                VunoHalCryptoStatusOk);
      EXPECT_EQ(to_hex(result.data(), result.size()), v.cipher);
      // The decryption writes into result again, so the cipher text is copied out first. Without
      // the copy the call would read and write the same buffer.
      const Bytes cipher = result;
      ASSERT_EQ(vuno_hal_crypto_aes_decrypt(aes, iv_ptr, cipher.data(), cipher.size(), result.data()),
                VunoHalCryptoStatusOk);
      EXPECT_EQ(to_hex(result.data(), result.size()), v.plain);
      vuno_hal_crypto_aes_deinit(aes);
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// One combination of mode, iv and length, with the status that encryption and decryption must both
// return for it.
struct AesRuleCase {
  VunoHalCryptoAesMode mode;
  bool with_iv;
  // In bytes. No row may go above 1408, the size of the two buffers in the test.
  uint16_t length;
  VunoHalCryptoStatus expected;
};

// Checks two rules that work independently: the length is a multiple of 16 and at most 1400, and
// CBC and CTR need an iv. 1408 is 88 whole blocks and is refused only for its size; 1400 is 87
// blocks and 8 bytes and is refused only for the remainder. The CBC and CTR rows without an iv
// have a valid length of 16, so the missing iv alone decides. Zero bytes count as a valid length.
TEST(CryptoAes, LengthAndIvRules) {
  static const AesRuleCase kCases[] = {
      // 1392 is the largest multiple of 16 within the 1400-byte limit;
      // 1400 itself is no whole number of blocks.
      {VunoHalCryptoAesModeEcb, false, 1392, VunoHalCryptoStatusOk},
      {VunoHalCryptoAesModeEcb, false, 1400, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeEcb, false, 1401, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeEcb, false, 1408, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeEcb, false, 17, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeEcb, false, 0, VunoHalCryptoStatusOk},
      {VunoHalCryptoAesModeCbc, false, 16, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeCtr, false, 16, VunoHalCryptoStatusInvalidParameter},
      {VunoHalCryptoAesModeCbc, true, 32, VunoHalCryptoStatusOk},
      {VunoHalCryptoAesModeCtr, true, 1392, VunoHalCryptoStatusOk},
  };
  auto out = crypto_test::run([] {
    // One key serves all rows. Each row makes and releases its own handle, and the key is freed
    // after the last of them.
    VunoHalCryptoKey *key = crypto_test::make_key(VunoHalCryptoKeyTypeAes256, Bytes(32, 7));
    // Both buffers hold the longest row, so even a length that has to be refused stays within
    // them. Being static, their 2816 bytes do not come out of the stack the lambda runs on.
    static uint8_t input[1408];
    static uint8_t output[1408];
    // Only the presence of an iv matters here; the output bytes are not compared.
    const uint8_t iv[16] = {};
    for (const AesRuleCase &c : kCases) {
      VunoHalCryptoAes *aes = nullptr;
      ASSERT_EQ(vuno_hal_crypto_aes_init(&aes, c.mode, key), VunoHalCryptoStatusOk);
      EXPECT_EQ(vuno_hal_crypto_aes_encrypt(aes, c.with_iv ? iv : nullptr, input, c.length, output), c.expected)
          << "mode " << c.mode << " length " << c.length;
      // The input is no cipher text, which does not matter: the expected status depends on the
      // mode, the length and the iv, not on the content.
      EXPECT_EQ(vuno_hal_crypto_aes_decrypt(aes, c.with_iv ? iv : nullptr, input, c.length, output), c.expected);
      vuno_hal_crypto_aes_deinit(aes);
    }
    vuno_hal_crypto_key_free(key);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// Covers two separate reasons for a refusal. The HMAC key has 16 bytes, a good length for AES-128,
// so only its type is wrong. The second key has the right type but records 33 bytes instead of 32.
TEST(CryptoAes, InitRefusesKeysThatAreNotAes) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *hmac = crypto_test::make_key(VunoHalCryptoKeyTypeHmacSha256, Bytes(16, 1));
    VunoHalCryptoKey *long_aes = crypto_test::make_key(VunoHalCryptoKeyTypeAes256, Bytes(32, 1));
    // The field is overwritten on a finished key, because creating an AES-256 key of the wrong
    // length is refused already. The key data itself stays 32 bytes long.
    long_aes->length = 33;  // as a damaged stored key could carry
    VunoHalCryptoAes *aes = nullptr;
    EXPECT_EQ(vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, hmac), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, long_aes), VunoHalCryptoStatusInvalidParameter);
    // A refused init leaves the caller's pointer alone, so there is no handle to release here.
    EXPECT_EQ(aes, nullptr);
    vuno_hal_crypto_key_free(hmac);
    vuno_hal_crypto_key_free(long_aes);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// An engine error reaches the caller as one general status; the SDK's own code appears only in the
// log, which is why both are checked.
TEST(CryptoAes, EngineFailureIsADriverErrorWithItsCode) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *key = crypto_test::make_key(VunoHalCryptoKeyTypeAes128, Bytes(16, 1));
    VunoHalCryptoAes *aes = nullptr;
    ASSERT_EQ(vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, key), VunoHalCryptoStatusOk);
    uint8_t block[16] = {};
    // The count of 2 makes two AES commands fail, one for the encryption and one for the
    // decryption below.
    nwp_sim_inject_fault(NwpCommand::Aes, SL_STATUS_FAIL, 2);
    EXPECT_EQ(vuno_hal_crypto_aes_encrypt(aes, nullptr, block, 16, block), VunoHalCryptoStatusDriverError);
    EXPECT_EQ(vuno_hal_crypto_aes_decrypt(aes, nullptr, block, 16, block), VunoHalCryptoStatusDriverError);
    // A failed operation does not release the handle. The caller still has to, or the heap check
    // below fails.
    vuno_hal_crypto_aes_deinit(aes);
    vuno_hal_crypto_key_free(key);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // The logged number is the injected status: SL_STATUS_FAIL prints as 0x00000001.
  EXPECT_NE(out.log.find("[E][Crypto] \033[0mAES encryption failed, Error Code : 0x00000001\r\n"), std::string::npos)
      << out.log;
  EXPECT_NE(out.log.find("AES decryption failed, Error Code : 0x00000001\r\n"), std::string::npos);
}

// A hash mode with its digest in hex. The digest length is not stored; the test takes it from the
// text, two digits to a byte.
struct ShaVector {
  VunoHalCryptoShaMode mode;
  const char *digest;
};

// FIPS 180-4 example "abc" for every mode.
const ShaVector kShaAbc[] = {
    {VunoHalCryptoShaModeSha1, "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {VunoHalCryptoShaModeSha244, "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {VunoHalCryptoShaModeSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {VunoHalCryptoShaModeSha384,
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {VunoHalCryptoShaModeSha512,
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
};

// Each mode has to accept its own digest length and refuse one that is 4 bytes longer. An engine
// failure is tried last, with valid parameters.
TEST(CryptoSha, KnownAnswersAndDigestLengths) {
  auto out = crypto_test::run([] {
    const Bytes abc = from_text("abc");
    for (const ShaVector &v : kShaAbc) {
      // For SHA-224, 56 digits give 28 bytes. SHA-512 is the longest with 128 digits, and its 64
      // bytes just fill the digest buffer.
      const size_t length = std::string(v.digest).size() / 2;
      uint8_t digest[64];
      ASSERT_EQ(vuno_hal_crypto_sha(v.mode, abc.data(), abc.size(), digest, length), VunoHalCryptoStatusOk);
      EXPECT_EQ(to_hex(digest, length), v.digest);
      // The refusal has to come before any output is written: for SHA-512 the length passed is 68,
      // more than the buffer holds.
      EXPECT_EQ(vuno_hal_crypto_sha(v.mode, abc.data(), abc.size(), digest, length + 4),
                VunoHalCryptoStatusInvalidParameter);
    }
    // SHA-224 (the Sha244 mode) wants exactly 28 bytes, not 32.
    uint8_t digest[32];
    EXPECT_EQ(vuno_hal_crypto_sha(VunoHalCryptoShaModeSha244, abc.data(), abc.size(), digest, 32),
              VunoHalCryptoStatusInvalidParameter);
    // The next call uses the right length for SHA-256, so it passes the parameter checks and
    // reaches the failing command.
    nwp_sim_inject_fault(NwpCommand::Sha, SL_STATUS_TIMEOUT);
    EXPECT_EQ(vuno_hal_crypto_sha(VunoHalCryptoShaModeSha256, abc.data(), abc.size(), digest, 32),
              VunoHalCryptoStatusDriverError);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // SL_STATUS_TIMEOUT, injected above, prints as 0x00000007.
  EXPECT_NE(out.log.find("Failed, Error Code : 0x00000007\r\n"), std::string::npos);
}

// A call that must stop the device, with a text that the log must then contain.
struct FatalShaCase {
  const char *name;
  // An int, so that a row can hold 5, which is past the last mode; the test casts it at the call.
  int mode;
  bool null_msg;
  uint16_t length;
  const char *reason;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// FatalShaCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FatalShaCase &c, std::ostream *os) { *os << c.name; }

// Holds no state; it only gives the cases below their parameter type.
class CryptoShaFatal : public ::testing::TestWithParam<FatalShaCase> {};

// These calls are expected to halt instead of returning a status, so each case gets a run of its
// own: after a halt the lambda could not go on to a next case.
TEST_P(CryptoShaFatal, ProgrammingErrorsAreFatal) {
  const FatalShaCase c = GetParam();
  auto out = crypto_test::run([c] {
    uint8_t digest[64];
    const uint8_t msg[3] = {1, 2, 3};
    // The result is ignored because the call should not come back. The digest buffer is valid in
    // all cases, which leaves the mode, the message pointer or the length as the cause.
    vuno_hal_crypto_sha(static_cast<VunoHalCryptoShaMode>(c.mode), c.null_msg ? nullptr : msg, c.length, digest, 32);
  });
  EXPECT_TRUE(out.halted) << c.name;
  EXPECT_NE(out.log.find(c.reason), std::string::npos) << c.name << out.log;
}

// The case name becomes part of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CryptoShaFatal,
                         ::testing::Values(FatalShaCase{"ModeAbove4", 5, false, 3, "Invalid SHA mode"},
                                           FatalShaCase{"NullMessage", 1, true, 3, "vuno_check failed"},
                                           FatalShaCase{"ZeroLength", 1, false, 0, "vuno_check failed"}),
                         [](const ::testing::TestParamInfo<FatalShaCase> &info) { return std::string(info.param.name); });

// An HMAC mode with its expected code in hex; the code's length follows from the text, as for the
// SHA digests.
struct HmacVector {
  VunoHalCryptoHmacShaMode mode;
  const char *mac;
};

// RFC 4231 test case 2 (key "Jefe"); for SHA-1 the same case of RFC 2202.
const HmacVector kHmacJefe[] = {
    {VunoHalCryptoHmacShaModeSha1, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {VunoHalCryptoHmacShaModeSha256, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {VunoHalCryptoHmacShaModeSha384,
     "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649"},
    {VunoHalCryptoHmacShaModeSha512,
     "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd"
     "caeab1a34d4a6b4b636e070a38bce737"},
};

// Frees each key between making the handle and using it. The right code can then come only from a
// copy that the handle owns, and the heap check shows that deinit releases that copy.
TEST(CryptoHmac, KnownAnswersThroughHandlesThatOutliveTheirKeys) {
  auto out = crypto_test::run([] {
    const Bytes key_bytes = from_text("Jefe");
    const Bytes msg = from_text("what do ya want for nothing?");
    for (const HmacVector &v : kHmacJefe) {
      VunoHalCryptoKey *key = nullptr;
      // The mode selects the key type. "Jefe" has 4 bytes, which shows that an HMAC key need not
      // be as long as its digest.
      ASSERT_EQ(vuno_hal_crypto_key_init_hmac(&key, v.mode, key_bytes.data(), key_bytes.size()),
                VunoHalCryptoStatusOk);
      VunoHalCryptoHmac *hmac = nullptr;
      ASSERT_EQ(vuno_hal_crypto_hmac_init(&hmac, key), VunoHalCryptoStatusOk);
      // A handle that merely pointed at the key would compute from freed memory from here on.
      vuno_hal_crypto_key_free(key);
      const size_t length = std::string(v.mac).size() / 2;
      uint8_t mac[64];
      ASSERT_EQ(vuno_hal_crypto_hmac_digest(hmac, msg.data(), msg.size(), mac, length), VunoHalCryptoStatusOk);
      EXPECT_EQ(to_hex(mac, length), v.mac);
      vuno_hal_crypto_hmac_deinit(hmac);
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// The handle follows the type of its key: an AES key gives none, and a SHA-1 key gives one that
// accepts a 20-byte output and nothing longer.
TEST(CryptoHmac, RefusesOtherKeysAndOtherDigestLengths) {
  auto out = crypto_test::run([] {
    VunoHalCryptoKey *aes = crypto_test::make_key(VunoHalCryptoKeyTypeAes128, Bytes(16, 1));
    VunoHalCryptoHmac *hmac = nullptr;
    EXPECT_EQ(vuno_hal_crypto_hmac_init(&hmac, aes), VunoHalCryptoStatusInvalidParameter);
    vuno_hal_crypto_key_free(aes);

    VunoHalCryptoKey *sha1 = crypto_test::make_key(VunoHalCryptoKeyTypeHmacSha1, Bytes(20, 1));
    // The same pointer is used again, since the refused init above left no handle to release.
    ASSERT_EQ(vuno_hal_crypto_hmac_init(&hmac, sha1), VunoHalCryptoStatusOk);
    vuno_hal_crypto_key_free(sha1);
    uint8_t mac[32];
    const uint8_t msg[1] = {0};
    // The buffer really has 32 bytes. The call is refused because the length is not the 20 of
    // SHA-1, not for lack of room.
    EXPECT_EQ(vuno_hal_crypto_hmac_digest(hmac, msg, 1, mac, 32), VunoHalCryptoStatusInvalidParameter);
    // Set up only after the refused call. The next one has the right length and so reaches the
    // failing engine.
    nwp_sim_inject_fault(NwpCommand::Hmac, SL_STATUS_FAIL);
    EXPECT_EQ(vuno_hal_crypto_hmac_digest(hmac, msg, 1, mac, 20), VunoHalCryptoStatusDriverError);
    vuno_hal_crypto_hmac_deinit(hmac);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Failed to compute HMAC, , Error Code : 0x00000001\r\n"), std::string::npos);
}

}  // namespace
