// The stack's allocations on the firmware heap.
#include "matter/core/memory.h"

#include "vuno/heap.h"

namespace chip {
namespace Platform {

CHIP_ERROR MemoryInit(void *, size_t) { return CHIP_NO_ERROR; }
void MemoryShutdown() {}

void *MemoryAlloc(size_t size) { return memmgr_malloc(size); }
void *MemoryCalloc(size_t count, size_t size) { return memmgr_calloc(count, size); }
void *MemoryRealloc(void *pointer, size_t size) { return memmgr_realloc(pointer, size); }
void MemoryFree(void *pointer) { memmgr_free(pointer); }

}  // namespace Platform
}  // namespace chip
