// KeyValueStoreManager: the stack's persistent store of values under short
// string keys. Statically bound: Get, Put and Delete forward to the
// device's KeyValueStoreManagerImpl (the port defines the forwarders),
// reached through KeyValueStoreMgr().
//
// Called on the loop thread or under the stack lock.
#pragma once

#include <stddef.h>

#include "matter/core/error.h"

namespace chip {
namespace DeviceLayer {
namespace PersistedStorage {

class KeyValueStoreManagerImpl;

class KeyValueStoreManager {
 public:
  // Reads up to `value_size` bytes of the value from `offset`; the count
  // read goes to `read_bytes_size` unless it is null. 0xA0 when the key is
  // absent, 0x19 when the buffer was shorter than what remained (it then
  // holds the first bytes).
  CHIP_ERROR Get(const char *key, void *value, size_t value_size, size_t *read_bytes_size = nullptr,
                 size_t offset = 0);
  // Stores (or replaces) the value of `key`.
  CHIP_ERROR Put(const char *key, const void *value, size_t value_size);
  // 0xA0 when the key is absent.
  CHIP_ERROR Delete(const char *key);

  template <class T>
  CHIP_ERROR Get(const char *key, T *value) {
    return Get(key, value, sizeof(T));
  }
  template <class T>
  CHIP_ERROR Put(const char *key, const T &value) {
    return Put(key, &value, sizeof(T));
  }

 protected:
  KeyValueStoreManager() = default;
  ~KeyValueStoreManager() = default;

 private:
  KeyValueStoreManagerImpl *Impl();
};

KeyValueStoreManager &KeyValueStoreMgr();
KeyValueStoreManagerImpl &KeyValueStoreMgrImpl();

}  // namespace PersistedStorage
}  // namespace DeviceLayer
}  // namespace chip
