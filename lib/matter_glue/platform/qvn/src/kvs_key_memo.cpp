// The key-value store's slot memo (see kvs_key_memo.h).
#include "kvs_key_memo.h"

#include <string.h>

namespace chip {
namespace DeviceLayer {
namespace PersistedStorage {

// Keeps a small table of recently used keys, which Find and Remember both scan by length first and
// then by bytes. Length 0 marks an unused entry, so both refuse an empty key, which would
// otherwise match a free entry. ForgetSlot frees entries by zeroing that length and leaves the
// replacement position alone.
bool KvsKeyMemo::Find(const char *key, size_t length, size_t &slot, size_t &recordLength) const {
  if (length == 0 || length > kMaxKeyLength) return false;
  for (const Entry &entry : entries_) {
    if (entry.length == length && memcmp(entry.key, key, length) == 0) {
      slot = entry.slot;
      recordLength = entry.recordLength;
      return true;
    }
  }
  return false;
}

void KvsKeyMemo::Remember(const char *key, size_t length, size_t slot, size_t recordLength) {
  if (length == 0 || length > kMaxKeyLength || slot > UINT8_MAX) return;
  const uint16_t kept = recordLength <= UINT16_MAX ? static_cast<uint16_t>(recordLength) : 0;
  for (Entry &entry : entries_) {
    if (entry.length == length && memcmp(entry.key, key, length) == 0) {
      entry.slot = static_cast<uint8_t>(slot);
      entry.recordLength = kept;
      return;
    }
  }
  Entry &entry = entries_[next_];
  // The position wraps from 7 to 0, so a new key overwrites the oldest insertion even when
  // ForgetSlot has freed another entry.
  next_ = (next_ + 1) % kEntries;
  entry.recordLength = kept;
  entry.length = static_cast<uint8_t>(length);
  entry.slot = static_cast<uint8_t>(slot);
  memcpy(entry.key, key, length);
}

void KvsKeyMemo::ForgetSlot(size_t slot) {
  for (Entry &entry : entries_) {
    if (entry.length != 0 && entry.slot == slot) entry.length = 0;
  }
}

void KvsKeyMemo::Clear() {
  memset(entries_, 0, sizeof(entries_));
  next_ = 0;
}

}  // namespace PersistedStorage
}  // namespace DeviceLayer
}  // namespace chip
