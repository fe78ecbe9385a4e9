// One lock serialises mbedTLS: the layer's PSA calls and the NWP engines
// (which run mbedTLS as well) both wait while another thread holds it.
#include <gtest/gtest.h>

#include <atomic>

#include "FreeRTOS.h"
#include "crypto_fixture.h"
#include "task.h"

namespace {

using crypto_test::from_hex;

// Each flag is set by its task after the crypto call has returned and is read by the test's own
// thread.
std::atomic<bool> sha_done{false};
std::atomic<bool> public_key_done{false};

// Goes through the SHA engine. A FreeRTOS task function must not return, so the task suspends
// itself at the end.
void sha_task(void *) {
  const uint8_t msg[3] = {'a', 'b', 'c'};
  uint8_t digest[32];
  EXPECT_EQ(vuno_hal_crypto_sha(VunoHalCryptoShaModeSha256, msg, 3, digest, 32), VunoHalCryptoStatusOk);
  sha_done = true;
  vTaskSuspend(nullptr);
}

// The PSA side of the test: deriving the public key has to wait for the same lock.
void public_key_task(void *) {
  VunoHalCryptoKey *priv = crypto_test::make_key(
      VunoHalCryptoKeyTypeEcdsaPriv256, from_hex("c9afa9d845ba75166b5c215767b1d6934e50c3db36e89b127b8a622b120f6721"));
  VunoHalCryptoKey *pub = nullptr;
  EXPECT_EQ(vuno_hal_crypto_gen_asymmetric_pub_key(priv, &pub), VunoHalCryptoStatusOk);
  vuno_hal_crypto_key_free(pub);
  vuno_hal_crypto_key_free(priv);
  public_key_done = true;
  vTaskSuspend(nullptr);
}

// Static, because the tasks are suspended and not deleted, so their stacks and control blocks must
// outlive the lambda.
StaticTask_t tcbs[2];
StackType_t stacks[2][4096];

TEST(CryptoLock, EnginesAndPsaWaitWhileAnotherThreadHoldsTheLock) {
  auto out = crypto_test::run([] {
    vuno_hal_crypto_mbedtls_lock();
    // Above the test's own priority, so each task runs as soon as it is created. A flag that is
    // still false after the delay then means that the task is waiting, not that it had no
    // processor time.
    const UBaseType_t higher = uxTaskPriorityGet(nullptr) + 1;
    xTaskCreateStatic(sha_task, "ShaUser", 4096, nullptr, higher, stacks[0], &tcbs[0]);
    xTaskCreateStatic(public_key_task, "PsaUser", 4096, nullptr, higher, stacks[1], &tcbs[1]);
    vTaskDelay(10);
    EXPECT_FALSE(sha_done);
    EXPECT_FALSE(public_key_done);
    vuno_hal_crypto_mbedtls_unlock();
    vTaskDelay(10);
    EXPECT_TRUE(sha_done);
    EXPECT_TRUE(public_key_done);
  });
  EXPECT_FALSE(out.halted) << out.halt_reason;
}

}  // namespace
