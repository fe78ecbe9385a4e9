// The string-keyed store on slot records and a hash map (see
// qvn/key_value_store_manager_impl.h).
#include "qvn/key_value_store_manager_impl.h"

#include <string.h>

#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/crypto/crypto_pal.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"
#include "kvs_key_memo.h"
#include "qvn/migration_manager.h"
#include "qvn/silabs_config.h"
#include "vuno/thread.h"

namespace chip {
namespace DeviceLayer {
namespace PersistedStorage {
namespace {

using Internal::SilabsConfig;

constexpr size_t kLegacyNameCount = 120;
constexpr size_t kLegacyNameSize = 33;

// Entry i: the hash of the key in slot i, 0 when the slot is free.
uint16_t mKvsKeyMap[KeyValueStoreManagerImpl::kMaxEntries];
// The slots of the keys used last; cleared with every change of the map
// that could make a remembered slot hold another key.
KvsKeyMemo mKeyMemo;

// The remembered slot of `key` while its map entry is in use, and its
// record's length (0: not known).
bool RememberedSlot(const char *key, size_t keyLength, size_t &slot, size_t &recordLength) {
  if (!mKeyMemo.Find(key, keyLength, slot, recordLength)) return false;
  if (mKvsKeyMap[slot] != 0) return true;
  mKeyMemo.ForgetSlot(slot);
  return false;
}

void ClearSlot(size_t slot) {
  mKvsKeyMap[slot] = 0;
  mKeyMemo.ForgetSlot(slot);
}

constexpr uint32_t SlotKey(size_t slot) { return SilabsConfig::kConfigKey_KvsFirstKeySlot + static_cast<uint32_t>(slot); }
constexpr size_t SlotOf(uint32_t nvm3Key) { return nvm3Key - SilabsConfig::kConfigKey_KvsFirstKeySlot; }

void FreeCleanupThread(VunoThread *thread, VunoThreadState state, void *) {
  if (state == VunoThreadStateStopped) vuno_thread_free(thread);
}

}  // namespace

KeyValueStoreManagerImpl KeyValueStoreManagerImpl::sInstance;

KeyValueStoreManager &KeyValueStoreMgr() { return KeyValueStoreManagerImpl::sInstance; }
KeyValueStoreManagerImpl &KeyValueStoreMgrImpl() { return KeyValueStoreManagerImpl::sInstance; }

KeyValueStoreManagerImpl *KeyValueStoreManager::Impl() { return static_cast<KeyValueStoreManagerImpl *>(this); }
CHIP_ERROR KeyValueStoreManager::Get(const char *key, void *value, size_t value_size, size_t *read_bytes_size,
                                     size_t offset) {
  return Impl()->_Get(key, value, value_size, read_bytes_size, offset);
}
CHIP_ERROR KeyValueStoreManager::Put(const char *key, const void *value, size_t value_size) {
  return Impl()->_Put(key, value, value_size);
}
CHIP_ERROR KeyValueStoreManager::Delete(const char *key) { return Impl()->_Delete(key); }

CHIP_ERROR KeyValueStoreManagerImpl::Init() {
  ReturnErrorOnFailure(SilabsConfig::Init());
  mKeyMemo.Clear();
  Silabs::MigrationManager::GetMigrationInstance().applyMigrations();

  memset(mKvsKeyMap, 0, sizeof(mKvsKeyMap));
  // A map record of another size is none this store wrote (a damaged
  // flash, another layout): it stays in flash until the next save, and
  // the store starts with an empty map so that Matter still starts.
  size_t recordSize = 0;
  if (SilabsConfig::ConfigValueExists(SilabsConfig::kConfigKey_KvsStringKeyMap, recordSize) &&
      recordSize != sizeof(mKvsKeyMap)) {
    ChipLogError(DeviceLayer, "Kvs key map record of %u bytes discarded", static_cast<unsigned>(recordSize));
  } else {
    size_t read = 0;
    const CHIP_ERROR err = SilabsConfig::ReadConfigValueBin(
        SilabsConfig::kConfigKey_KvsStringKeyMap, reinterpret_cast<uint8_t *>(mKvsKeyMap), sizeof(mKvsKeyMap), read);
    if (err != CHIP_NO_ERROR && err != CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND) return err;
  }

  // The clean-up takes the stack lock: it runs below the loop thread's
  // priority, so not before the stack start has made the lock (the start
  // does not wait between here and there).
  VunoThread *cleanup = vuno_thread_alloc_ex("KvsKeyMapCleanupTask", 2048, KvsKeyMapCleanup, nullptr);
  vuno_thread_set_priority(cleanup, VunoThreadPriorityLowest);
  vuno_thread_set_state_callback(cleanup, FreeCleanupThread, nullptr);
  vuno_thread_start(cleanup);
  return CHIP_NO_ERROR;
}

uint16_t KeyValueStoreManagerImpl::HashFromDigest(const uint8_t digest[32]) {
  for (size_t i = 0; i + 1 < Crypto::kSHA256_Hash_Length; ++i) {
    const uint16_t window = static_cast<uint16_t>(digest[i] | (digest[i + 1] << 8));
    if (window != 0) return window;
  }
  return 0;
}

uint16_t KeyValueStoreManagerImpl::hashKvsKeyString(const char *key) {
  uint8_t digest[Crypto::kSHA256_Hash_Length] = {0};
  (void)Crypto::Hash_SHA256(reinterpret_cast<const uint8_t *>(key), strlen(key), digest);
  return HashFromDigest(digest);
}

bool KeyValueStoreManagerImpl::IsValidKvsNvm3Key(uint32_t nvm3Key) {
  return nvm3Key >= SilabsConfig::kConfigKey_KvsFirstKeySlot && nvm3Key <= SilabsConfig::kConfigKey_KvsLastKeySlot;
}

CHIP_ERROR KeyValueStoreManagerImpl::MapKvsKeyToNvm3(const char *key, uint16_t hash, uint32_t &nvm3Key,
                                                     bool isSlotNeeded) {
  const size_t keyLength = strlen(key);
  char *prefix = nullptr;
  size_t firstFree = kMaxEntries;
  CHIP_ERROR result = isSlotNeeded ? CHIP_ERROR_PERSISTED_STORAGE_FAILED : CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
  for (size_t slot = 0; slot < kMaxEntries; ++slot) {
    if (mKvsKeyMap[slot] == hash) {
      if (prefix == nullptr) {
        prefix = static_cast<char *>(Platform::MemoryCalloc(1, keyLength + 1));
        VerifyOrDie(prefix != nullptr);
      } else {
        memset(prefix, 0, keyLength + 1);
      }
      size_t read = 0;
      const CHIP_ERROR err =
          SilabsConfig::ReadConfigValueBin(SlotKey(slot), reinterpret_cast<uint8_t *>(prefix), keyLength, read);
      if (err == CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND) {
        ChipLogError(DeviceLayer, "Key Hash with no associated NVM3 entry - potential Shadow key detected");
        continue;
      }
      if (read == keyLength && memcmp(prefix, key, keyLength) == 0) {
        nvm3Key = SlotKey(slot);
        result = CHIP_NO_ERROR;
        firstFree = kMaxEntries;
        break;
      }
    }
    if (isSlotNeeded && firstFree == kMaxEntries && mKvsKeyMap[slot] == 0) firstFree = slot;
  }
  Platform::MemoryFree(prefix);
  if (result != CHIP_NO_ERROR && firstFree < kMaxEntries) {
    nvm3Key = SlotKey(firstFree);
    result = CHIP_NO_ERROR;
  }
  return result;
}

CHIP_ERROR KeyValueStoreManagerImpl::_Get(const char *key, void *value, size_t value_size, size_t *read_bytes_size,
                                          size_t offset) {
  VerifyOrReturnError(key != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  const size_t keyLength = strlen(key);
  size_t slot = 0;
  size_t recordLength = 0;
  uint32_t nvm3Key = 0;
  const bool remembered = RememberedSlot(key, keyLength, slot, recordLength);
  if (remembered) {
    nvm3Key = SlotKey(slot);
  } else {
    ReturnErrorOnFailure(MapKvsKeyToNvm3(key, hashKvsKeyString(key), nvm3Key, false));
  }
  const bool lengthKnown = recordLength != 0;
  size_t read = 0;
  CHIP_ERROR err = CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND;
  // Without a remembered length, finding it is the record's first lookup.
  if (lengthKnown || SilabsConfig::ConfigValueExists(nvm3Key, recordLength)) {
    err = SilabsConfig::ReadKnownConfigValueBin(nvm3Key, recordLength, static_cast<uint8_t *>(value), value_size, read,
                                                offset + keyLength);
  }
  if (err != CHIP_NO_ERROR && err != CHIP_ERROR_BUFFER_TOO_SMALL) {
    mKeyMemo.ForgetSlot(SlotOf(nvm3Key));
    if (err == CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND) err = CHIP_ERROR_PERSISTED_STORAGE_VALUE_NOT_FOUND;
  } else if (!remembered || !lengthKnown) {
    mKeyMemo.Remember(key, keyLength, SlotOf(nvm3Key), recordLength);
  }
  if (read_bytes_size != nullptr) *read_bytes_size = read;
  return err;
}

CHIP_ERROR KeyValueStoreManagerImpl::_Put(const char *key, const void *value, size_t value_size) {
  VerifyOrReturnError(key != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  const size_t keyLength = strlen(key);
  size_t slot = 0;
  uint32_t nvm3Key = 0;
  // A remembered key's slot is in use, so its map entry already holds the
  // key's hash: neither is looked for again.
  uint16_t hash = 0;
  size_t recordLength = 0;
  const bool remembered = RememberedSlot(key, keyLength, slot, recordLength);
  if (remembered) {
    nvm3Key = SlotKey(slot);
  } else {
    hash = hashKvsKeyString(key);
    ReturnErrorOnFailure(MapKvsKeyToNvm3(key, hash, nvm3Key, true));
  }

  auto *record = static_cast<uint8_t *>(Platform::MemoryAlloc(keyLength + value_size + 1));
  VerifyOrDie(record != nullptr);
  memcpy(record, key, keyLength);
  if (value_size > 0) memcpy(record + keyLength, value, value_size);
  CHIP_ERROR err = SilabsConfig::WriteConfigValueBin(nvm3Key, record, keyLength + value_size);
  Platform::MemoryFree(record);  // the heap wipes what it takes back
  slot = SlotOf(nvm3Key);
  if (err != CHIP_NO_ERROR) {
    // The record may now be the old or the new one: its length is unknown.
    mKeyMemo.ForgetSlot(slot);
    return err;
  }

  const bool newSlot = mKvsKeyMap[slot] == 0;
  if (!remembered) mKvsKeyMap[slot] = hash;
  mKeyMemo.Remember(key, keyLength, slot, keyLength + value_size);
  if (newSlot) {
    // The key is reachable after a reset only once the map says so.
    err = ForceKeyMapSave();
    if (err == CHIP_NO_ERROR) {
      SystemLayer().CancelTimer(OnScheduledKeyMapSave, nullptr);
    } else {
      ScheduleKeyMapSave();
    }
    return err;
  }
  ScheduleKeyMapSave();
  return CHIP_NO_ERROR;
}

CHIP_ERROR KeyValueStoreManagerImpl::_Delete(const char *key) {
  VerifyOrReturnError(key != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  size_t slot = 0;
  size_t recordLength = 0;
  uint32_t nvm3Key = 0;
  if (RememberedSlot(key, strlen(key), slot, recordLength)) {
    nvm3Key = SlotKey(slot);
  } else {
    ReturnErrorOnFailure(MapKvsKeyToNvm3(key, hashKvsKeyString(key), nvm3Key, false));
  }
  ReturnErrorOnFailure(SilabsConfig::ClearConfigValue(nvm3Key));
  ClearSlot(SlotOf(nvm3Key));
  ScheduleKeyMapSave();
  return CHIP_NO_ERROR;
}

void KeyValueStoreManagerImpl::ErasePartition() {
  for (uint32_t key = SilabsConfig::kConfigKey_KvsStringKeyMap; key <= SilabsConfig::kConfigKey_KvsLastKeySlot; ++key) {
    (void)SilabsConfig::ClearConfigValue(key);
  }
  memset(mKvsKeyMap, 0, sizeof(mKvsKeyMap));
  mKeyMemo.Clear();
}

void KeyValueStoreManagerImpl::ScheduleKeyMapSave() {
  (void)SystemLayer().StartTimer(System::Clock::Timeout(kMinSaveDelayMs), OnScheduledKeyMapSave, nullptr);
}

void KeyValueStoreManagerImpl::OnScheduledKeyMapSave(System::Layer *, void *) { (void)ForceKeyMapSave(); }

CHIP_ERROR KeyValueStoreManagerImpl::ForceKeyMapSave() {
  return SilabsConfig::WriteConfigValueBin(SilabsConfig::kConfigKey_KvsStringKeyMap,
                                           reinterpret_cast<const uint8_t *>(mKvsKeyMap), sizeof(mKvsKeyMap));
}

int32_t KeyValueStoreManagerImpl::KvsKeyMapCleanup(void *) {
  bool changed = false;
  for (size_t slot = 0; slot < kMaxEntries; ++slot) {
    if (mKvsKeyMap[slot] == 0) continue;
    // The check and the clear under the stack lock: the loop thread may
    // delete this slot's key and give the slot to a new key meanwhile.
    PlatformMgr().LockChipStack();
    if (mKvsKeyMap[slot] != 0 && !SilabsConfig::ConfigValueExists(SlotKey(slot))) {
      ClearSlot(slot);
      changed = true;
    }
    PlatformMgr().UnlockChipStack();
  }
  if (changed) {
    PlatformMgr().LockChipStack();
    (void)ForceKeyMapSave();
    PlatformMgr().UnlockChipStack();
  }
  return 0;
}

void KeyValueStoreManagerImpl::KvsMapMigration() {
  constexpr size_t kLegacyMapSize = kLegacyNameCount * kLegacyNameSize;
  auto *names = static_cast<char *>(Platform::MemoryCalloc(1, kLegacyMapSize));
  VerifyOrDie(names != nullptr);
  size_t read = 0;
  const CHIP_ERROR err = SilabsConfig::ReadConfigValueBin(SilabsConfig::kConfigKey_KvsStringKeyMap,
                                                          reinterpret_cast<uint8_t *>(names), kLegacyMapSize, read);
  if (err == CHIP_DEVICE_ERROR_CONFIG_NOT_FOUND) {
    Platform::MemoryFree(names);
    return;
  }
  if (err != CHIP_NO_ERROR) {
    ChipLogError(DeviceLayer, "Migration failed ! Kvs Key map could not be recovered %lx", CHIP_ERROR_INTEGER(err));
    Platform::MemoryFree(names);
    sInstance.ErasePartition();
    return;
  }

  memset(mKvsKeyMap, 0, sizeof(mKvsKeyMap));
  mKeyMemo.Clear();
  for (size_t i = 0; i < kLegacyNameCount; ++i) {
    const char *name = names + i * kLegacyNameSize;
    size_t valueLength = 0;
    if (name[0] == 0 || !SilabsConfig::ConfigValueExists(SlotKey(i), valueLength)) continue;
    // strnlen is POSIX, not in the chip's C library under strict C++.
    const void *end = memchr(name, 0, kLegacyNameSize);
    const size_t nameLength = end ? static_cast<size_t>(static_cast<const char *>(end) - name) : kLegacyNameSize;
    auto *record = static_cast<uint8_t *>(Platform::MemoryAlloc(nameLength + valueLength + 1));
    VerifyOrDie(record != nullptr);
    memcpy(record, name, nameLength);
    size_t valueRead = 0;
    if (SilabsConfig::ReadConfigValueBin(SlotKey(i), record + nameLength, valueLength, valueRead) == CHIP_NO_ERROR &&
        SilabsConfig::WriteConfigValueBin(SlotKey(i), record, nameLength + valueRead) == CHIP_NO_ERROR) {
      char key[kLegacyNameSize + 1] = {0};
      memcpy(key, name, nameLength);
      mKvsKeyMap[i] = hashKvsKeyString(key);
    }
    Platform::MemoryFree(record);
  }
  Platform::MemoryFree(names);
  (void)ForceKeyMapSave();
}

}  // namespace PersistedStorage
}  // namespace DeviceLayer
}  // namespace chip
