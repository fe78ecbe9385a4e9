// The key store's access mode through the real NVM wrapper over NVM3 on the
// chip flash: a new device is writable until it is made read-only.
#include <gtest/gtest.h>

#include "crypto_fixture.h"
#include "nvm.h"

namespace {

using crypto_test::Bytes;

VunoHalCryptoStatus store(uint32_t id) {
  VunoHalCryptoKey *key = crypto_test::make_key(VunoHalCryptoKeyTypeAes256, Bytes(32, 1));
  const VunoHalCryptoStatus status = vuno_hal_crypto_storage_write_ex(key, VunoHalCryptoPartitionUser, id, nullptr);
  vuno_hal_crypto_key_free(key);
  return status;
}

TEST(KeyStoreAccessMode, ThroughTheNvmWrapper) {
  crypto_test::Setup setup;
  setup.create_nvm_record = false;  // the wrapper's start hook creates it
  auto out = crypto_test::run(
      [] {
        nvm_on_system_start();
        EXPECT_EQ(vuno_hal_crypto_storage_get_access_mode(), VunoHalCryptoStorageAccessModeReadWrite);
        EXPECT_EQ(store(1), VunoHalCryptoStatusOk);
        ASSERT_EQ(vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessModeReadOnly),
                  VunoHalCryptoStatusOk);
        EXPECT_EQ(vuno_hal_crypto_storage_get_access_mode(), VunoHalCryptoStorageAccessModeReadOnly);
        EXPECT_EQ(store(2), VunoHalCryptoStatusErrorAccess);
        EXPECT_EQ(vuno_hal_crypto_storage_wipe(VunoHalCryptoPartitionUser), VunoHalCryptoStatusErrorAccess);
        ASSERT_EQ(vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessModeReadWrite),
                  VunoHalCryptoStatusOk);
        EXPECT_EQ(store(2), VunoHalCryptoStatusOk);
      },
      setup);
  EXPECT_FALSE(out.halted) << out.halt_reason;
  EXPECT_NE(out.log.find("[Nvm] \033[0mInit OK\r\n"), std::string::npos) << out.log;
}

}  // namespace
