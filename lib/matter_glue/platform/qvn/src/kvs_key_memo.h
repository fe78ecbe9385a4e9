// KvsKeyMemo: where the key-value store last found its most used keys.
//
// Finding a key's slot costs a SHA-256 of the key (the 16-bit map hash)
// and a read of each candidate slot's key prefix; for a small record that
// is several times the cost of reading the value itself. The memo keeps,
// for the last few keys found or stored, the slot whose record holds the
// key, so a repeated get or put goes straight to its record, and the
// record's length as last written or read, so a get reads the value with
// one lookup of the record (NVM3 gives a length only through a lookup).
//
// Trade-off: 8 entries of 36 bytes (a 32-character key, the Matter stack's
// longest, plus its length, slot and record length) cost 288 bytes of RAM
// and a linear scan of at most 8 length checks; the stack's working set of
// keys (fabric index, group tables, counters) is small, and a miss only
// costs the full lookup. Entries are replaced round-robin: no use counts to
// update on every hit.
//
// Coherence: an entry is a claim that a slot's record starts with the key
// and, when it has a length, is that long. The store keeps it true by
// updating the entry with every record it writes, by forgetting a slot
// whenever its record or map entry is cleared (delete, clean-up of a
// shadow entry) or a write of it fails (its record may then be the old or
// the new one), and everything whenever the map is rebuilt (start,
// migration, erase). Only RAM is involved, so a reset simply starts with an
// empty memo; nothing stored depends on it.
//
// Thread rules: used by the store under its own rules (the loop thread or
// the stack lock). NOT thread-safe on its own, NOT interrupt-safe.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace chip {
namespace DeviceLayer {
namespace PersistedStorage {

class KvsKeyMemo {
 public:
  static constexpr size_t kEntries = 8;
  static constexpr size_t kMaxKeyLength = 32;

  // The slot remembered for the key of `length` characters and its
  // record's length (0: not known); false when the key is not remembered.
  bool Find(const char *key, size_t length, size_t &slot, size_t &recordLength) const;
  // Remembers that `slot` holds `key` in a record of `recordLength` bytes
  // (0: not known; a length over 65535 is not kept); a key longer than
  // kMaxKeyLength is not remembered.
  void Remember(const char *key, size_t length, size_t slot, size_t recordLength);
  // Forgets every key remembered in `slot`.
  void ForgetSlot(size_t slot);
  // Forgets everything.
  void Clear();

 private:
  struct Entry {
    uint16_t recordLength;  // 0: not known
    uint8_t length;         // 0: unused
    uint8_t slot;
    char key[kMaxKeyLength];
  };
  Entry entries_[kEntries] = {};
  size_t next_ = 0;
};

}  // namespace PersistedStorage
}  // namespace DeviceLayer
}  // namespace chip
