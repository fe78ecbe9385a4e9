// PersistentStorageDelegate: the storage the stack's server and its data
// providers are given, and KvsPersistentStorageDelegate, the delegate over
// the key-value store manager.
//
// Called on the loop thread or under the stack lock.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/core/verify.h"
#include "matter/device_layer/key_value_store_manager.h"

namespace chip {

class PersistentStorageDelegate {
 public:
  // The longest key (without its terminator).
  static constexpr size_t kKeyLengthMax = 32;

  virtual ~PersistentStorageDelegate() = default;
  // Reads the value into `buffer` of `size` bytes; `size` becomes the
  // value's length. 0xA0 when absent, 0x19 when the buffer is too small.
  virtual CHIP_ERROR SyncGetKeyValue(const char *key, void *buffer, uint16_t &size) = 0;
  virtual CHIP_ERROR SyncSetKeyValue(const char *key, const void *value, uint16_t size) = 0;
  // 0xA0 when absent.
  virtual CHIP_ERROR SyncDeleteKeyValue(const char *key) = 0;
  virtual bool SyncDoesKeyExist(const char *key) {
    uint16_t size = 0;
    const CHIP_ERROR err = SyncGetKeyValue(key, nullptr, size);
    return err == CHIP_NO_ERROR || err == CHIP_ERROR_BUFFER_TOO_SMALL;
  }
};

class KvsPersistentStorageDelegate : public PersistentStorageDelegate {
 public:
  CHIP_ERROR Init(DeviceLayer::PersistedStorage::KeyValueStoreManager *kvsManager) {
    mKvsManager = kvsManager;
    return CHIP_NO_ERROR;
  }

  CHIP_ERROR SyncGetKeyValue(const char *key, void *buffer, uint16_t &size) override {
    VerifyOrReturnError(mKvsManager != nullptr, CHIP_ERROR_INCORRECT_STATE);
    size_t read = 0;
    const CHIP_ERROR err = mKvsManager->Get(key, buffer, size, &read);
    size = static_cast<uint16_t>(read);
    return err;
  }
  CHIP_ERROR SyncSetKeyValue(const char *key, const void *value, uint16_t size) override {
    VerifyOrReturnError(mKvsManager != nullptr, CHIP_ERROR_INCORRECT_STATE);
    return mKvsManager->Put(key, value, size);
  }
  CHIP_ERROR SyncDeleteKeyValue(const char *key) override {
    VerifyOrReturnError(mKvsManager != nullptr, CHIP_ERROR_INCORRECT_STATE);
    return mKvsManager->Delete(key);
  }

 private:
  DeviceLayer::PersistedStorage::KeyValueStoreManager *mKvsManager = nullptr;
};

}  // namespace chip
