// Key wrapping and the TRNG through the layer.
#include <gtest/gtest.h>

#include "crypto_fixture.h"
#include "nwp_sim.h"

namespace {

using crypto_test::Bytes;
using crypto_test::from_hex;
using crypto_test::from_text;
using crypto_test::to_hex;

// Wraps a published test key and checks that the engine, given the wrapped form, still produces
// the published ciphertext.
TEST(CryptoWrap, AWrappedAesKeyIs32BytesAndEncryptsAsThePlainOne) {
  auto out = crypto_test::run([] {
    // FIPS 197 appendix C.1.
    VunoHalCryptoKey *plain = crypto_test::make_key(VunoHalCryptoKeyTypeAes128, from_hex("000102030405060708090a0b0c0d0e0f"));
    VunoHalCryptoKey *wrapped = nullptr;
    ASSERT_EQ(vuno_hal_crypto_wrap_key(plain, &wrapped), VunoHalCryptoStatusOk);
    EXPECT_EQ(wrapped->type, VunoHalCryptoKeyTypeAes128);
    EXPECT_EQ(wrapped->length, 32);
    EXPECT_EQ(wrapped->flags, static_cast<uint32_t>(VunoHalCryptoKeyFlagWrap));
    EXPECT_TRUE(vuno_hal_crypto_key_is_wrapped(wrapped));
    // The wrapped form is 32 bytes and the plain key 16, so just the first 16 of each are
    // compared.
    EXPECT_NE(Bytes(wrapped->data, wrapped->data + 16), Bytes(plain->data, plain->data + 16));
    EXPECT_FALSE(vuno_hal_crypto_key_is_wrapped(plain));  // the caller's key is untouched

    VunoHalCryptoAes *aes = nullptr;
    ASSERT_EQ(vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, wrapped), VunoHalCryptoStatusOk);
    // The engine is told the size of the plain key, 16 bytes, and not the 32 bytes of the wrapped
    // data. The key type is what tells it that the data is wrapped.
    EXPECT_EQ(aes->config.key_config.key_size, 16u);
    EXPECT_EQ(aes->config.key_config.key_type, static_cast<uint32_t>(SL_SI91X_WRAPPED_KEY));
    const Bytes input = from_hex("00112233445566778899aabbccddeeff");
    uint8_t output[16];
    // ECB uses no IV, hence the null pointer.
    ASSERT_EQ(vuno_hal_crypto_aes_encrypt(aes, nullptr, input.data(), 16, output), VunoHalCryptoStatusOk);
    EXPECT_EQ(to_hex(output, 16), "69c4e0d86a7b0430d8cdb78070b4c55a");
    vuno_hal_crypto_aes_deinit(aes);

    VunoHalCryptoKey *twice = nullptr;
    // A key that already carries the wrap flag is refused, and the output pointer stays null, so
    // there is nothing to free.
    EXPECT_EQ(vuno_hal_crypto_wrap_key(wrapped, &twice), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(twice, nullptr);
    vuno_hal_crypto_key_free(wrapped);
    vuno_hal_crypto_key_free(plain);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(CryptoWrap, AWrappedHmacKeyKeepsItsPaddedSizeAndItsMac) {
  auto out = crypto_test::run([] {
    // RFC 4231 test case 2.
    const Bytes key_bytes = from_text("Jefe");
    VunoHalCryptoKey *plain = nullptr;
    ASSERT_EQ(vuno_hal_crypto_key_init_hmac(&plain, VunoHalCryptoHmacShaModeSha256, key_bytes.data(), 4),
              VunoHalCryptoStatusOk);
    VunoHalCryptoKey *wrapped = nullptr;
    ASSERT_EQ(vuno_hal_crypto_wrap_key(plain, &wrapped), VunoHalCryptoStatusOk);
    // The 4 key bytes are padded to one 16-byte block. Unlike the AES key above, an HMAC key gains
    // no further block by wrapping.
    EXPECT_EQ(wrapped->length, 16);
    EXPECT_TRUE(vuno_hal_crypto_key_is_wrapped(wrapped));
    VunoHalCryptoHmac *hmac = nullptr;
    ASSERT_EQ(vuno_hal_crypto_hmac_init(&hmac, wrapped), VunoHalCryptoStatusOk);
    const Bytes msg = from_text("what do ya want for nothing?");
    uint8_t mac[32];
    ASSERT_EQ(vuno_hal_crypto_hmac_digest(hmac, msg.data(), msg.size(), mac, 32), VunoHalCryptoStatusOk);
    // This is the published MAC for the unpadded key. HMAC itself fills a short key with zeros up
    // to its 64-byte block, so zero padding to 16 bytes does not alter the result.
    EXPECT_EQ(to_hex(mac, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    vuno_hal_crypto_hmac_deinit(hmac);
    vuno_hal_crypto_key_free(wrapped);
    vuno_hal_crypto_key_free(plain);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(CryptoWrap, RefusesAKeyWhoseWrappedFormWouldNotFitAKey) {
  auto out = crypto_test::run([] {
    // 996 bytes pad to 1008, more than a key object holds.
    VunoHalCryptoKey *big = crypto_test::make_key(VunoHalCryptoKeyTypeHmacSha512, Bytes(996, 3));
    VunoHalCryptoKey *wrapped = nullptr;
    // 996 is 62 blocks of 16 and 4 bytes over, so the padded size is 63 * 16 = 1008. The refusal
    // must leave the output null, and the same pointer is used again below.
    EXPECT_EQ(vuno_hal_crypto_wrap_key(big, &wrapped), VunoHalCryptoStatusInvalidParameter);
    EXPECT_EQ(wrapped, nullptr);
    vuno_hal_crypto_key_free(big);
    // 992 bytes are a whole number of blocks and fit exactly.
    VunoHalCryptoKey *largest = crypto_test::make_key(VunoHalCryptoKeyTypeHmacSha512, Bytes(992, 3));
    ASSERT_EQ(vuno_hal_crypto_wrap_key(largest, &wrapped), VunoHalCryptoStatusOk);
    // 62 * 16 = 992, so no padding is added and the length stays the same.
    EXPECT_EQ(wrapped->length, 992);
    vuno_hal_crypto_key_free(wrapped);
    vuno_hal_crypto_key_free(largest);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

TEST(CryptoWrap, AnNwpWithoutWrappingIsUnavailableAndLogsNothing) {
  crypto_test::Setup setup;
  // Turns wrapping off in the simulator's configuration, which run() applies before the NWP is
  // started.
  setup.key_wrapping = false;
  auto out = crypto_test::run(
      [] {
        VunoHalCryptoKey *key = crypto_test::make_key(VunoHalCryptoKeyTypeAes256, Bytes(32, 1));
        VunoHalCryptoKey *wrapped = nullptr;
        EXPECT_EQ(vuno_hal_crypto_wrap_key(key, &wrapped), VunoHalCryptoStatusUnavailable);
        EXPECT_EQ(wrapped, nullptr);
        EXPECT_EQ(vuno_hal_crypto_is_key_wrapping_supported(), VunoHalCryptoStatusUnavailable);
        vuno_hal_crypto_key_free(key);
      },
      setup);
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  // Lack of wrapping is an ordinary answer for callers to handle, so it leaves no line from the
  // crypto layer, in contrast to an engine failure.
  EXPECT_EQ(out.log.find("[Crypto]"), std::string::npos) << out.log;
}

TEST(CryptoWrap, SupportCheckAndEngineFailure) {
  auto out = crypto_test::run([] {
    EXPECT_EQ(vuno_hal_crypto_is_key_wrapping_supported(), VunoHalCryptoStatusOk);
    // The support check does a real wrap on the NWP, so a fault in that command reaches it. A
    // general failure becomes a driver error and must not be taken for missing support.
    nwp_sim_inject_fault(NwpCommand::Wrap, SL_STATUS_FAIL);
    EXPECT_EQ(vuno_hal_crypto_is_key_wrapping_supported(), VunoHalCryptoStatusDriverError);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_NE(out.log.find("Failed to wrap key: 0x00000001\r\n"), std::string::npos) << out.log;
}

// One injected fault and its outcome: `command` fails with `status` for `count` calls in a row,
// and the draw must then return `expected`.
struct TrngCase {
  const char *name;
  NwpCommand command;
  sl_status_t status;
  uint32_t count;
  VunoHalCryptoStatus expected;
  const char *log;  // null: no error line
};

// With nine duplicate-entropy faults the tenth call succeeds; with ten, the last permitted call
// fails as well and the error is reported. The other cases inject one fault: a retry would succeed
// and return Ok, so the expected error proves there was none.
TEST(CryptoRandom, TheDrawIsRetriedOnlyOnDuplicateEntropyTenCallsAtMost) {
  static const TrngCase kCases[] = {
      {"nine retries", NwpCommand::TrngRandom, SL_STATUS_TRNG_DUPLICATE_ENTROPY, 9, VunoHalCryptoStatusOk, nullptr},
      {"ten retries", NwpCommand::TrngRandom, SL_STATUS_TRNG_DUPLICATE_ENTROPY, 10, VunoHalCryptoStatusDriverError,
       "Failed to get random numbers: 0x00000b62\r\n"},
      {"other failure", NwpCommand::TrngRandom, SL_STATUS_FAIL, 1, VunoHalCryptoStatusDriverError,
       "Failed to get random numbers: 0x00000001\r\n"},
      {"entropy", NwpCommand::TrngEntropy, SL_STATUS_FAIL, 1, VunoHalCryptoStatusDriverError,
       "Failed to check TRNG entropy: 0x00000001\r\n"},
      {"key", NwpCommand::TrngProgramKey, SL_STATUS_FAIL, 1, VunoHalCryptoStatusDriverError,
       "Failed to program TRNG key: 0x00000001\r\n"},
  };
  auto out = crypto_test::run([] {
    for (const TrngCase &c : kCases) {
      // Each case uses up exactly the faults it injects, so none is left over to disturb the next
      // case in the same run.
      nwp_sim_inject_fault(c.command, c.status, c.count);
      // 1024 bytes is the largest size a single draw accepts; the fatal-size test below covers the
      // values just outside the range.
      uint8_t buf[1024];
      EXPECT_EQ(vuno_hal_crypto_gen_random_buf(buf, sizeof buf), c.expected) << c.name;
    }
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  size_t errors = 0;
  for (size_t at = out.log.find("[E]"); at != std::string::npos; at = out.log.find("[E]", at + 1)) ++errors;
  // Five cases but four errors. Counting them also shows that a failing case logs one line and not
  // one per retry.
  EXPECT_EQ(errors, 4u) << out.log;  // the nine retries succeed silently
  for (const TrngCase &c : kCases) {
    if (c.log != nullptr) {
      EXPECT_NE(out.log.find(c.log), std::string::npos) << c.name << out.log;
    }
  }
}

TEST(CryptoRandom, AFailedDrawLeavesNoKey) {
  auto out = crypto_test::run([] {
    nwp_sim_inject_fault(NwpCommand::TrngRandom, SL_STATUS_FAIL);
    VunoHalCryptoKey *key = nullptr;
    EXPECT_EQ(vuno_hal_crypto_gen_random_key(&key, VunoHalCryptoKeyTypeAes256), VunoHalCryptoStatusDriverError);
    // On failure the caller gets no key object, and the leak check below confirms that nothing
    // allocated on the way was kept.
    EXPECT_EQ(key, nullptr);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
}

// The parameter is the requested size in bytes.
class CryptoRandomFatal : public ::testing::TestWithParam<size_t> {};

TEST_P(CryptoRandomFatal, SizesOutsideOneTo1024AreFatal) {
  const size_t size = GetParam();
  auto out = crypto_test::run([size] {
    // One byte more than the limit, so the request for 1025 still lies within the buffer and the
    // size check alone is under test.
    static uint8_t buf[1025];
    vuno_hal_crypto_gen_random_buf(buf, size);
  });
  // A bad size is a programming error that halts the system rather than a status to return, so the
  // test looks at the halt and the check's log line.
  EXPECT_TRUE(out.halted);
  EXPECT_NE(out.log.find("vuno_check failed"), std::string::npos);
}

// The two nearest values outside the valid range: 0 below 1 and 1025 above 1024.
INSTANTIATE_TEST_SUITE_P(Sizes, CryptoRandomFatal, ::testing::Values(size_t{0}, size_t{1025}));

}  // namespace
