// The allocator contract of the generic containers.
//
// An allocator is a type with two static calls:
//   static void *allocate(size_t bytes);   // never returns null
//   static void deallocate(void *block);   // null is ignored
// Memory handed out need not be zero-filled; containers initialise what they
// use. The firmware instantiates containers with its heap allocator
// (vuno/core/heap_allocator.h), which never returns null; tests use a
// counting allocator over their own memory.
#pragma once

#include <stddef.h>

#include <new>
#include <utility>

namespace containers {

template <typename Alloc, typename T, typename... Args>
T *create(Args &&...args) {
  void *memory = Alloc::allocate(sizeof(T));
  return new (memory) T(std::forward<Args>(args)...);
}

template <typename Alloc, typename T>
void destroy(T *object) {
  if (object == nullptr) return;
  object->~T();
  Alloc::deallocate(object);
}

}  // namespace containers
