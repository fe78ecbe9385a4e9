// The heap's block header and read-only views of its free list, for the
// heap's own tests. Not part of the runtime's interface.
#pragma once

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct BlockLink {
  struct BlockLink *pxNextFreeBlock;
  size_t xBlockSize;
} BlockLink_t;

// Whether the heap has been set up (its first allocation has happened).
bool memmgr_heap_is_initialised(void);

// Forgets the heap: the next allocation sets it up afresh. For tests that
// run the firmware several times in one process; nothing may still hold a
// block.
void memmgr_heap_debug_reset(void);

const BlockLink_t *memmgr_heap_debug_free_list_head(void);
const BlockLink_t *memmgr_heap_debug_end_marker(void);

#ifdef __cplusplus
}
#endif
