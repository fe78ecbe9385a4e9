// BitMapObjectPool<T, N>: N objects of T in static storage, taken and given
// back one at a time; a bitmap says which are live. No heap. Optionally
// counts its live objects under a system statistics key.
//
// The pool must be empty when it is destroyed (an object still live there
// stops the system: it would dangle).
//
// Not thread-safe: one owner thread (the loop thread) uses a pool.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <new>
#include <utility>

#include "matter/core/verify.h"
#include "matter/system/stats.h"

namespace chip {

template <class T, size_t N>
class BitMapObjectPool {
 public:
  BitMapObjectPool() = default;
  explicit BitMapObjectPool(System::Stats::Key key) : mStatsKey(key), mCounted(true) {}
  ~BitMapObjectPool() { VerifyOrDie(mAllocated == 0); }

  BitMapObjectPool(const BitMapObjectPool &) = delete;
  BitMapObjectPool &operator=(const BitMapObjectPool &) = delete;

  // A new object, or null when all N are live.
  template <class... Args>
  T *CreateObject(Args &&...args) {
    for (size_t i = 0; i < N; ++i) {
      if (!IsLive(i)) {
        SetLive(i, true);
        ++mAllocated;
        if (mAllocated > mHighWaterMark) mHighWaterMark = mAllocated;
        if (mCounted) System::Stats::Increment(mStatsKey);
        return new (Slot(i)) T(std::forward<Args>(args)...);
      }
    }
    return nullptr;
  }

  // Destroys a live object of this pool (anything else is fatal).
  void ReleaseObject(T *object) {
    const size_t index = IndexOf(object);
    VerifyOrDie(index < N && IsLive(index));
    object->~T();
    SetLive(index, false);
    --mAllocated;
    if (mCounted) System::Stats::Decrement(mStatsKey);
  }

  // Calls `function` on every live object, in slot order.
  template <class Function>
  void ForEachActiveObject(Function &&function) {
    for (size_t i = 0; i < N; ++i) {
      if (IsLive(i)) function(reinterpret_cast<T *>(Slot(i)));
    }
  }

  size_t Allocated() const { return mAllocated; }
  size_t HighWaterMark() const { return mHighWaterMark; }
  bool Exhausted() const { return mAllocated == N; }
  static constexpr size_t Capacity() { return N; }

 private:
  void *Slot(size_t index) { return &mStorage[index * sizeof(T)]; }
  size_t IndexOf(const T *object) const {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(&mStorage[0]);
    if (reinterpret_cast<uintptr_t>(object) < reinterpret_cast<uintptr_t>(&mStorage[0])) return N;
    if (offset % sizeof(T) != 0) return N;
    return offset / sizeof(T);
  }
  bool IsLive(size_t index) const { return (mUsage[index / 32] >> (index % 32)) & 1u; }
  void SetLive(size_t index, bool live) {
    if (live) {
      mUsage[index / 32] |= 1u << (index % 32);
    } else {
      mUsage[index / 32] &= ~(1u << (index % 32));
    }
  }

  alignas(T) uint8_t mStorage[N * sizeof(T)] = {};
  uint32_t mUsage[(N + 31) / 32] = {};
  size_t mAllocated = 0;
  size_t mHighWaterMark = 0;
  System::Stats::Key mStatsKey = System::Stats::kNumEntries;
  bool mCounted = false;
};

}  // namespace chip
