// Allocator of the generic containers over the firmware heap (C++ only).
// Thread-safe, not interrupt-safe (see heap.h).
#pragma once

#include "vuno/heap.h"

namespace vuno {

struct HeapAllocator {
  static void *allocate(size_t bytes) { return memmgr_malloc(bytes); }
  static void deallocate(void *block) { memmgr_free(block); }
};

}  // namespace vuno
