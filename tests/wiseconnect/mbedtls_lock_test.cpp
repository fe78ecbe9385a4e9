// The mbedTLS lock: taken around every engine request that runs mbedTLS,
// released before it returns, not taken by the TRNG.
#include "nwp_test_support.h"
#include "sl_si91x_crypto.h"
#include "sl_si91x_sha.h"
#include "sl_si91x_trng.h"
#include "sl_si91x_wrap.h"

namespace {

// `depth` returns to zero when each lock is matched by an unlock. `locks` only counts up, so it
// tells whether the lock was taken at all.
int depth = 0;
int locks = 0;

void lock() {
  ++depth;
  ++locks;
}
void unlock() { --depth; }

class NwpMbedtlsLockTest : public NwpTest {
 protected:
  void SetUp() override {
    NwpTest::SetUp();
    // The counters are globals shared by the tests, so they start again before the callbacks go
    // in.
    depth = locks = 0;
    ASSERT_EQ(sl_si91x_crypto_set_mbedtls_lock(lock, unlock), SL_STATUS_OK);
  }
  void TearDown() override {
    // Two null pointers remove the pair; otherwise it would stay installed for later tests in the
    // same process.
    sl_si91x_crypto_set_mbedtls_lock(nullptr, nullptr);
    NwpTest::TearDown();
  }
};

TEST_F(NwpMbedtlsLockTest, EngineRequestsTakeAndReleaseTheLock) {
  uint8_t digest[32] = {};
  ASSERT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, digest, 4, digest), SL_STATUS_OK);
  sl_si91x_wrap_config_t config{};
  config.key_size = 16;
  config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
  uint8_t wrapped[32];
  ASSERT_EQ(sl_si91x_wrap(&config, wrapped), SL_STATUS_OK);
  // One lock for the hash and one for the wrap, both released by now.
  EXPECT_EQ(locks, 2);
  EXPECT_EQ(depth, 0);
}

// Requests refused for a null output or a stopped processor must return before locking. Power goes
// off last because the TRNG calls need it running.
TEST_F(NwpMbedtlsLockTest, RefusedRequestsAndTheTrngTakeNoLock) {
  uint8_t digest[32] = {};
  EXPECT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, digest, 4, nullptr), SL_STATUS_NULL_POINTER);
  uint32_t words[4];
  ASSERT_EQ(sl_si91x_trng_entropy(), SL_STATUS_OK);
  ASSERT_EQ(sl_si91x_trng_get_random_num(words, sizeof(words)), SL_STATUS_OK);
  power_off();
  EXPECT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, digest, 4, digest), SL_STATUS_NOT_INITIALIZED);
  EXPECT_EQ(locks, 0);
}

// A refused pair must not disturb the installed one, which the following hash shows by raising
// `locks` to 1.
TEST_F(NwpMbedtlsLockTest, HalfAPairIsRefused) {
  EXPECT_EQ(sl_si91x_crypto_set_mbedtls_lock(lock, nullptr), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(sl_si91x_crypto_set_mbedtls_lock(nullptr, unlock), SL_STATUS_NULL_POINTER);
  uint8_t digest[32] = {};
  ASSERT_EQ(sl_si91x_sha(SL_SI91X_SHA_1, digest, 4, digest), SL_STATUS_OK);
  EXPECT_EQ(locks, 1) << "the pair set before stays";
}

}  // namespace
