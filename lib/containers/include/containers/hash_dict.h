// Hash dictionary from `K` to `V` over an allocator (see allocator.h).
//
// Open addressing with linear probing in a power-of-two table, grown to
// twice its size when it would become more than 3/4 full. Deletion shifts
// the following entries of the probe run back instead of leaving tombstones,
// so lookups never slow down after many erasures (the heap accounting and
// the record registry insert and erase all the time). Keys are hashed and
// compared through `Traits` (DictTraits below covers integers and pointers;
// StringDictTraits covers NUL-terminated texts the caller keeps alive).
//
// Pointers returned by get() stay valid until the next set() or erase().
// Not thread-safe: the owner serialises access.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <new>
#include <utility>

#include "containers/allocator.h"
#include "containers/assert.h"

namespace containers {

inline uint32_t hash_mix32(uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  value ^= value >> 16;
  return value;
}

template <typename K>
struct DictTraits {
  static uint32_t hash(const K &key) {
    if constexpr (sizeof(K) <= sizeof(uint32_t)) {
      return hash_mix32(static_cast<uint32_t>((uintptr_t)key));
    } else {
      const uint64_t wide = static_cast<uint64_t>(key);
      return hash_mix32(static_cast<uint32_t>(wide) ^ hash_mix32(static_cast<uint32_t>(wide >> 32)));
    }
  }
  static bool equal(const K &a, const K &b) { return a == b; }
};

// Keys are `const char *` texts; the dictionary stores the pointer only.
struct StringDictTraits {
  static uint32_t hash(const char *key) {
    uint32_t h = 0x811C9DC5u;  // FNV-1a
    for (; *key != '\0'; key++) h = (h ^ static_cast<uint8_t>(*key)) * 0x01000193u;
    return h;
  }
  static bool equal(const char *a, const char *b) { return strcmp(a, b) == 0; }
};

template <typename K, typename V, typename Alloc, typename Traits = DictTraits<K>>
class HashDict {
 public:
  HashDict() = default;
  HashDict(const HashDict &) = delete;
  HashDict &operator=(const HashDict &) = delete;
  ~HashDict() { reset(); }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  V *get(const K &key) {
    if (size_ == 0) return nullptr;
    size_t index = find(key);
    return index == kNotFound ? nullptr : &slots_[index].value;
  }
  bool contains(const K &key) { return get(key) != nullptr; }

  // Inserts or replaces; returns the stored value.
  V *set(const K &key, V value) {
    size_t index = size_ == 0 ? kNotFound : find(key);
    if (index != kNotFound) {
      slots_[index].value = std::move(value);
      return &slots_[index].value;
    }
    if ((size_ + 1) * 4 > capacity_ * 3) grow();
    index = Traits::hash(key) & (capacity_ - 1);
    while (slots_[index].used) index = (index + 1) & (capacity_ - 1);
    new (&slots_[index].key) K(key);
    new (&slots_[index].value) V(std::move(value));
    slots_[index].used = true;
    size_++;
    return &slots_[index].value;
  }

  // Removes `key`; moves its value to `*out` when given. False when absent.
  bool erase(const K &key, V *out = nullptr) {
    if (size_ == 0) return false;
    size_t hole = find(key);
    if (hole == kNotFound) return false;
    if (out != nullptr) *out = std::move(slots_[hole].value);
    destroy_slot(hole);
    // Backward shift: move every later entry of the run that may live in
    // the hole (its home is not cyclically between the hole and itself).
    const size_t mask = capacity_ - 1;
    for (size_t index = (hole + 1) & mask; slots_[index].used; index = (index + 1) & mask) {
      const size_t home = Traits::hash(slots_[index].key) & mask;
      const bool stays = hole <= index ? (hole < home && home <= index) : (hole < home || home <= index);
      if (stays) continue;
      new (&slots_[hole].key) K(std::move(slots_[index].key));
      new (&slots_[hole].value) V(std::move(slots_[index].value));
      slots_[hole].used = true;
      destroy_slot(index);
      hole = index;
    }
    size_--;
    return true;
  }

  // Calls fn(key, value) for every entry; fn must not change the dictionary.
  template <typename Fn>
  void for_each(Fn fn) {
    for (size_t i = 0; i < capacity_; i++) {
      if (slots_[i].used) fn(static_cast<const K &>(slots_[i].key), slots_[i].value);
    }
  }

  // Removes every entry and releases the table.
  void reset() {
    for (size_t i = 0; i < capacity_; i++) {
      if (slots_[i].used) destroy_slot(i);
    }
    Alloc::deallocate(slots_);
    slots_ = nullptr;
    capacity_ = 0;
    size_ = 0;
  }

 private:
  static constexpr size_t kNotFound = static_cast<size_t>(-1);

  struct Slot {
    union {
      K key;
    };
    union {
      V value;
    };
    bool used;
    Slot() {}
    ~Slot() {}
  };

  size_t find(const K &key) const {
    const size_t mask = capacity_ - 1;
    for (size_t index = Traits::hash(key) & mask; slots_[index].used; index = (index + 1) & mask) {
      if (Traits::equal(slots_[index].key, key)) return index;
    }
    return kNotFound;
  }

  void destroy_slot(size_t index) {
    slots_[index].key.~K();
    slots_[index].value.~V();
    slots_[index].used = false;
  }

  void grow() {
    Slot *old = slots_;
    const size_t old_capacity = capacity_;
    capacity_ = capacity_ == 0 ? 8 : capacity_ * 2;
    slots_ = static_cast<Slot *>(Alloc::allocate(capacity_ * sizeof(Slot)));
    for (size_t i = 0; i < capacity_; i++) slots_[i].used = false;
    const size_t mask = capacity_ - 1;
    for (size_t i = 0; i < old_capacity; i++) {
      if (!old[i].used) continue;
      size_t index = Traits::hash(old[i].key) & mask;
      while (slots_[index].used) index = (index + 1) & mask;
      new (&slots_[index].key) K(std::move(old[i].key));
      new (&slots_[index].value) V(std::move(old[i].value));
      slots_[index].used = true;
      old[i].key.~K();
      old[i].value.~V();
    }
    Alloc::deallocate(old);
  }

  Slot *slots_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

}  // namespace containers
