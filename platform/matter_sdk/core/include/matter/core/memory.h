// The stack's memory: every allocation comes from the firmware heap
// (zero-filled, never null: exhaustion stops the system there).
//
// Thread-safe (the heap suspends the scheduler); NOT interrupt-safe.
#pragma once

#include <stddef.h>

#include <new>
#include <utility>

#include "matter/core/error.h"

namespace chip {
namespace Platform {

// Nothing to set up: the firmware heap is ready at boot. Returns 0.
CHIP_ERROR MemoryInit(void *buf = nullptr, size_t bufSize = 0);
void MemoryShutdown();

void *MemoryAlloc(size_t size);
void *MemoryCalloc(size_t count, size_t size);
void *MemoryRealloc(void *pointer, size_t size);
void MemoryFree(void *pointer);

template <class T, class... Args>
T *New(Args &&...args) {
  void *storage = MemoryAlloc(sizeof(T));
  return new (storage) T(std::forward<Args>(args)...);
}

template <class T>
void Delete(T *object) {
  if (object == nullptr) return;
  object->~T();
  MemoryFree(object);
}

}  // namespace Platform
}  // namespace chip
