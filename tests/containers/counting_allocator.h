// Test allocator for the generic containers: host memory, with a count of
// live blocks so that every test can end by checking that nothing leaked.
#pragma once

#include <cstddef>

struct CountingAllocator {
  static void *allocate(size_t bytes);
  static void deallocate(void *block);
  static long live_blocks();
};
