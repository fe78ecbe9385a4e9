// KeyValueStoreManagerImpl: the stack's string-keyed store on the numbered
// configuration store. Each key lives in one slot record (0x87501 +
// slot, 255 slots) holding the key's characters followed by the value; a
// 255-entry table of 16-bit key hashes (the key map, record 0x87500) says
// which slot may hold which key. Keys that share a hash live in separate
// slots and are told apart by their records' key prefix.
//
// The map is saved at once when a put takes a new slot (otherwise a reset
// before the save would leave the new key unreachable: its record carries
// no key length to rebuild the map from); updates and deletes save it 2000
// ms after the last change.
//
// The slots of the last keys found or stored are remembered in RAM
// (KvsKeyMemo), so a repeated get, put or delete of a key skips its hash
// and the key-prefix reads; with their records' lengths, so a repeated get
// looks its record up once.
//
// Known limit of the record format, kept because stored data and the
// migration of the older layout rely on it: a record holds no key length,
// so a key that is a prefix of another key with the same 16-bit hash would
// find the other key's record. It takes a hash collision between a key and
// its own prefix.
//
// Thread rules: Get, Put, Delete, the saves and ErasePartition run on the
// loop thread or under the stack lock (the save timer needs it). Init runs
// once during the stack start. NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/error.h"
#include "matter/device_layer/key_value_store_manager.h"
#include "matter/system/layer.h"

namespace chip {
namespace DeviceLayer {
namespace PersistedStorage {

class KeyValueStoreManagerImpl final : public KeyValueStoreManager {
 public:
  static constexpr size_t kMaxEntries = 255;
  static constexpr uint32_t kMinSaveDelayMs = 2000;

  // Opens the store, runs the migrations, loads the key map and starts the
  // clean-up thread "KvsKeyMapCleanupTask".
  CHIP_ERROR Init();

  CHIP_ERROR _Get(const char *key, void *value, size_t value_size, size_t *read_bytes_size, size_t offset);
  CHIP_ERROR _Put(const char *key, const void *value, size_t value_size);
  CHIP_ERROR _Delete(const char *key);

  // Clears every record of the key-value range (the map too) and the map in
  // memory.
  void ErasePartition();
  // (Re)starts the 2000 ms save of the key map.
  static void ScheduleKeyMapSave();
  // Writes the whole key map now.
  static CHIP_ERROR ForceKeyMapSave();
  // The save timer's callback.
  static void OnScheduledKeyMapSave(System::Layer *systemLayer, void *appState);
  // Migration of the older layout (120 key names of 33 bytes in the map
  // record, slot records holding the value only).
  static void KvsMapMigration();

  // The hash of a key: the first non-zero little-endian 16-bit window of
  // its SHA-256 digest (0 when there is none).
  static uint16_t hashKvsKeyString(const char *key);
  static uint16_t HashFromDigest(const uint8_t digest[32]);
  static bool IsValidKvsNvm3Key(uint32_t nvm3Key);

  static KeyValueStoreManagerImpl sInstance;

 private:
  // The slot record of `key`; with `isSlotNeeded`, the first free slot's
  // when the key is not stored. 0xA0 when absent (no slot wanted), 0x9F
  // when no slot is free.
  static CHIP_ERROR MapKvsKeyToNvm3(const char *key, uint16_t hash, uint32_t &nvm3Key, bool isSlotNeeded);
  static int32_t KvsKeyMapCleanup(void *context);
};

}  // namespace PersistedStorage
}  // namespace DeviceLayer
}  // namespace chip
