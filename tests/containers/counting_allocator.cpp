/*
 * Serves the container tests from malloc and free while counting outstanding blocks in one
 * process-wide number. A failed container assertion prints its expression to stderr, where death
 * tests match it, and aborts.
 */
#include "counting_allocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
long live = 0;
}

void *CountingAllocator::allocate(size_t bytes) {
  live++;
  void *block = std::malloc(bytes);
  // Fill with garbage so that containers relying on zeroed memory fail.
  std::memset(block, 0xA5, bytes);
  return block;
}

void CountingAllocator::deallocate(void *block) {
  // Null returns before the count drops, so it cannot hide a leaked block.
  if (block == nullptr) return;
  live--;
  std::free(block);
}

long CountingAllocator::live_blocks() { return live; }

extern "C" void containers_assert_failed(const char *expression) {
  std::fprintf(stderr, "container assertion: %s\n", expression);
  std::abort();
}
