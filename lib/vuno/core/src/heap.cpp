// The firmware heap (see vuno/heap.h).
//
// Block header in front of every block (8 bytes): the next free block in
// address order (null while allocated) and the block's size, header
// included, with the top bit set while allocated. Free blocks form one list
// from xStart to the end marker pxEnd, a zero-size header in the last 8
// aligned bytes of the region. First fit keeps the code small and the
// behaviour predictable; its cost grows with the number of free blocks,
// which coalescing on release keeps low.
//
// Everything handed out is zero-filled over its whole capacity, not just the
// requested size: a free block can hold the headers of blocks merged into
// it, and realloc copies whole capacities, so zeroing less would leak stale
// bytes into a grown block.
#include "vuno/heap.h"

#include <stdio.h>
#include <string.h>

#include "FreeRTOS.h"
#include "task.h"
#include "containers/hash_dict.h"
#include "cpu.h"
#include "heap_internal.h"
#include "kernel_calls.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/heap_allocator.h"
#include "vuno/thread.h"

namespace {

constexpr size_t kAlignment = 8;
constexpr size_t kAlignmentMask = kAlignment - 1;
constexpr size_t kHeaderSize = sizeof(BlockLink_t);
constexpr size_t kMinimumRemainder = kHeaderSize * 2;  // split only above 16
constexpr size_t kAllocatedBit = 0x80000000u;

static_assert(sizeof(BlockLink_t) == 8, "the block header is two words");

const VunoHalMemoryRegion *heap_region = nullptr;
BlockLink_t xStart;
BlockLink_t *pxEnd = nullptr;
size_t xFreeBytesRemaining = 0;
size_t xMinimumEverFreeBytesRemaining = 0;
size_t heap_start_address = 0;

// Per-thread accounting: thread id -> (payload address -> wanted size).
using MemmgrHeapAllocDict = containers::HashDict<void *, size_t, vuno::HeapAllocator>;
using MemmgrHeapThreadDict = containers::HashDict<void *, MemmgrHeapAllocDict *, vuno::HeapAllocator>;
alignas(MemmgrHeapThreadDict) unsigned char thread_dict_storage[sizeof(MemmgrHeapThreadDict)];
MemmgrHeapThreadDict *memmgr_heap_thread_dict = nullptr;
uint32_t memmgr_heap_thread_trace_depth = 0;  // touched with the scheduler suspended only

void heap_init() {
  heap_region = vuno_hal_memory_get_region(VunoHalMemoryRegionIdHeap);
  vuno_check(heap_region != nullptr);
  size_t start = reinterpret_cast<size_t>(heap_region->start);
  size_t size = heap_region->size_bytes;
  if ((start & kAlignmentMask) != 0) {
    const size_t aligned = (start + kAlignmentMask) & ~kAlignmentMask;
    size -= aligned - start;
    start = aligned;
  }
  heap_start_address = start;
  xStart.pxNextFreeBlock = reinterpret_cast<BlockLink_t *>(start);
  xStart.xBlockSize = 0;
  const size_t end = (start + size - kHeaderSize) & ~kAlignmentMask;
  pxEnd = reinterpret_cast<BlockLink_t *>(end);
  pxEnd->xBlockSize = 0;
  pxEnd->pxNextFreeBlock = nullptr;
  BlockLink_t *first = reinterpret_cast<BlockLink_t *>(start);
  first->xBlockSize = end - start;
  first->pxNextFreeBlock = pxEnd;
  xFreeBytesRemaining = first->xBlockSize;
  xMinimumEverFreeBytesRemaining = first->xBlockSize;
  memmgr_heap_thread_dict = new (thread_dict_storage) MemmgrHeapThreadDict();
}

// Inserts a free block in address order, merging it with its neighbours.
void insert_free_block(BlockLink_t *block) {
  BlockLink_t *before = &xStart;
  while (before->pxNextFreeBlock < block) before = before->pxNextFreeBlock;
  if (reinterpret_cast<uint8_t *>(before) + before->xBlockSize == reinterpret_cast<uint8_t *>(block)) {
    before->xBlockSize += block->xBlockSize;
    block = before;
  }
  BlockLink_t *after = before->pxNextFreeBlock;
  if (reinterpret_cast<uint8_t *>(block) + block->xBlockSize == reinterpret_cast<uint8_t *>(after) &&
      after != pxEnd) {
    block->xBlockSize += after->xBlockSize;
    block->pxNextFreeBlock = after->pxNextFreeBlock;
  } else {
    block->pxNextFreeBlock = after;
  }
  if (before != block) before->pxNextFreeBlock = block;
}

void *current_traced_thread() {
  if (!vuno_scheduler_started()) return nullptr;
  return vuno_kernel_current_task();
}

void trace_allocation(void *address, size_t size) {
  void *thread = current_traced_thread();
  if (thread == nullptr || memmgr_heap_thread_trace_depth != 0) return;
  memmgr_heap_thread_trace_depth++;
  MemmgrHeapAllocDict **allocs = memmgr_heap_thread_dict->get(thread);
  if (allocs != nullptr) (*allocs)->set(address, size);
  memmgr_heap_thread_trace_depth--;
}

void trace_release(void *address) {
  void *thread = current_traced_thread();
  if (thread == nullptr || memmgr_heap_thread_trace_depth != 0) return;
  memmgr_heap_thread_trace_depth++;
  MemmgrHeapAllocDict **allocs = memmgr_heap_thread_dict->get(thread);
  if (allocs != nullptr) (*allocs)->erase(address);
  memmgr_heap_thread_trace_depth--;
}

// The header of an allocated block. The range is checked before the header
// is read, so that a foreign pointer never makes the heap read memory
// outside its region; a block that is not allocated (released twice, or
// never handed out) is a damaged header.
BlockLink_t *allocated_block(void *pointer) {
  const size_t address = reinterpret_cast<size_t>(pointer);
  vuno_assert(heap_region != nullptr);
  const size_t region_start = reinterpret_cast<size_t>(heap_region->start);
  vuno_assert(address >= heap_start_address + kHeaderSize && address < region_start + heap_region->size_bytes);
  BlockLink_t *block = reinterpret_cast<BlockLink_t *>(static_cast<uint8_t *>(pointer) - kHeaderSize);
  if ((block->xBlockSize & kAllocatedBit) == 0 || block->pxNextFreeBlock != nullptr) {
    vuno_crash("FreeRTOS Assert");
  }
  return block;
}

void ensure_initialised() {
  if (heap_region != nullptr) return;
  vTaskSuspendAll();
  if (heap_region == nullptr) heap_init();
  (void)xTaskResumeAll();
}

}  // namespace

extern "C" {

void *pvPortMalloc(size_t size) {
  if (vuno_cpu_in_exception()) vuno_crash("memmgt in ISR");
  ensure_initialised();
  void *result = nullptr;
  size_t capacity = 0;
  vTaskSuspendAll();
  if (size != 0 && (size & kAllocatedBit) == 0 && size <= kAllocatedBit - kAlignment - kHeaderSize) {
    const size_t wanted = ((size + kAlignmentMask) & ~kAlignmentMask) + kHeaderSize;
    if (wanted <= xFreeBytesRemaining) {
      BlockLink_t *previous = &xStart;
      BlockLink_t *block = xStart.pxNextFreeBlock;
      while (block->xBlockSize < wanted && block->pxNextFreeBlock != nullptr) {
        previous = block;
        block = block->pxNextFreeBlock;
      }
      if (block != pxEnd) {
        previous->pxNextFreeBlock = block->pxNextFreeBlock;
        if (block->xBlockSize - wanted > kMinimumRemainder) {
          BlockLink_t *remainder = reinterpret_cast<BlockLink_t *>(reinterpret_cast<uint8_t *>(block) + wanted);
          if ((reinterpret_cast<size_t>(remainder) & kAlignmentMask) != 0) vuno_crash("FreeRTOS Assert");
          remainder->xBlockSize = block->xBlockSize - wanted;
          block->xBlockSize = wanted;
          insert_free_block(remainder);
        }
        xFreeBytesRemaining -= block->xBlockSize;
        if (xFreeBytesRemaining < xMinimumEverFreeBytesRemaining) {
          xMinimumEverFreeBytesRemaining = xFreeBytesRemaining;
        }
        capacity = block->xBlockSize - kHeaderSize;
        block->xBlockSize |= kAllocatedBit;
        block->pxNextFreeBlock = nullptr;
        result = reinterpret_cast<uint8_t *>(block) + kHeaderSize;
        trace_allocation(result, wanted);
      }
    }
  }
  (void)xTaskResumeAll();
  if ((reinterpret_cast<size_t>(result) & kAlignmentMask) != 0) vuno_crash("FreeRTOS Assert");
  if (result == nullptr) vuno_crash(size == 0 ? "malloc(0)" : "out of memory");
  memset(result, 0, capacity);
  return result;
}

void vPortFree(void *pointer) {
  if (vuno_cpu_in_exception()) vuno_crash("memmgt in ISR");
  if (pointer == nullptr) return;
  BlockLink_t *block = allocated_block(pointer);
  block->xBlockSize &= ~kAllocatedBit;
  vTaskSuspendAll();
  vuno_assert(block->xBlockSize >= kHeaderSize && block->xBlockSize - kHeaderSize < heap_region->size_bytes);
  xFreeBytesRemaining += block->xBlockSize;
  trace_release(pointer);
  memset(pointer, 0, block->xBlockSize - kHeaderSize);
  insert_free_block(block);
  (void)xTaskResumeAll();
}

size_t xPortGetFreeHeapSize(void) { return xFreeBytesRemaining; }
size_t xPortGetMinimumEverFreeHeapSize(void) { return xMinimumEverFreeBytesRemaining; }
size_t xPortGetTotalHeapSize(void) {
  vuno_assert(heap_region != nullptr);
  return heap_region->size_bytes;
}

void *memmgr_malloc(size_t size) { return pvPortMalloc(size); }
void memmgr_free(void *pointer) { vPortFree(pointer); }

void *memmgr_calloc(size_t count, size_t size) {
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) vuno_crash("out of memory");
  return pvPortMalloc(bytes);
}

void *memmgr_realloc(void *pointer, size_t size) {
  if (size == 0) {
    vPortFree(pointer);
    return nullptr;
  }
  if (pointer != nullptr && vuno_cpu_in_exception()) vuno_crash("memmgt in ISR");
  const BlockLink_t *block = pointer != nullptr ? allocated_block(pointer) : nullptr;
  void *result = pvPortMalloc(size);
  if (pointer != nullptr) {
    const size_t old_capacity = (block->xBlockSize & ~kAllocatedBit) - kHeaderSize;
    memcpy(result, pointer, old_capacity < size ? old_capacity : size);
    vPortFree(pointer);
  }
  return result;
}

char *memmgr_strdup(const char *text) {
  vuno_check(text != nullptr);
  const size_t length = strlen(text);
  char *copy = static_cast<char *>(pvPortMalloc(length + 1));
  memcpy(copy, text, length);
  return copy;
}

size_t memmgr_get_total_heap(void) { return xPortGetTotalHeapSize(); }
size_t memmgr_get_free_heap(void) { return xFreeBytesRemaining; }
size_t memmgr_get_minimum_free_heap(void) { return xMinimumEverFreeBytesRemaining; }

size_t memmgr_heap_get_max_free_block(void) {
  ensure_initialised();
  size_t largest = 0;
  vTaskSuspendAll();
  for (BlockLink_t *block = xStart.pxNextFreeBlock; block != pxEnd; block = block->pxNextFreeBlock) {
    if (block->xBlockSize > largest) largest = block->xBlockSize;
  }
  (void)xTaskResumeAll();
  return largest;
}

void memmgr_heap_printf_free_blocks(void) {
  ensure_initialised();
  struct Entry {
    void *address;
    size_t size;
  };
  vTaskSuspendAll();
  size_t count = 0;
  for (BlockLink_t *block = xStart.pxNextFreeBlock; block != pxEnd; block = block->pxNextFreeBlock) count++;
  // This allocation may split a block, hence room for one more entry.
  Entry *entries = static_cast<Entry *>(pvPortMalloc((count + 1) * sizeof(Entry)));
  size_t copied = 0;
  for (BlockLink_t *block = xStart.pxNextFreeBlock; block != pxEnd && copied < count + 1;
       block = block->pxNextFreeBlock) {
    entries[copied].address = block;
    entries[copied].size = block->xBlockSize;
    copied++;
  }
  (void)xTaskResumeAll();
  char line[40];
  for (size_t i = 0; i < copied; i++) {
    const int length = snprintf(line, sizeof(line), "A %p S %lu\r\n", entries[i].address,
                                static_cast<unsigned long>(entries[i].size));
    vuno_thread_stdout_write(line, static_cast<size_t>(length));
  }
  vPortFree(entries);
}

void *memmgr_alloc_from_pool(size_t size) {
  void *block = vuno_hal_memory_alloc(size);
  return block != nullptr ? block : pvPortMalloc(size);
}
size_t memmgr_pool_get_free(void) { return vuno_hal_memory_pool_get_free(); }
size_t memmgr_pool_get_max_block(void) { return vuno_hal_memory_pool_get_max_block(); }

void memmgr_heap_enable_thread_trace(void *thread_id) {
  ensure_initialised();
  vTaskSuspendAll();
  memmgr_heap_thread_trace_depth++;
  vuno_check(memmgr_heap_thread_dict->get(thread_id) == nullptr);
  MemmgrHeapAllocDict *allocs = containers::create<vuno::HeapAllocator, MemmgrHeapAllocDict>();
  memmgr_heap_thread_dict->set(thread_id, allocs);
  memmgr_heap_thread_trace_depth--;
  (void)xTaskResumeAll();
}

void memmgr_heap_disable_thread_trace(void *thread_id) {
  ensure_initialised();
  vTaskSuspendAll();
  memmgr_heap_thread_trace_depth++;
  MemmgrHeapAllocDict *allocs = nullptr;
  vuno_check(memmgr_heap_thread_dict->erase(thread_id, &allocs));
  containers::destroy<vuno::HeapAllocator>(allocs);
  // With no thread left the table goes back to the heap.
  if (memmgr_heap_thread_dict->empty()) memmgr_heap_thread_dict->reset();
  memmgr_heap_thread_trace_depth--;
  (void)xTaskResumeAll();
}

size_t memmgr_heap_get_thread_memory(void *thread_id) {
  ensure_initialised();
  size_t total = static_cast<size_t>(-1);
  vTaskSuspendAll();
  memmgr_heap_thread_trace_depth++;
  MemmgrHeapAllocDict **allocs = memmgr_heap_thread_dict->get(thread_id);
  if (allocs != nullptr) {
    total = 0;
    (*allocs)->for_each([&total](void *const &address, size_t &size) {
      const BlockLink_t *block = reinterpret_cast<const BlockLink_t *>(static_cast<uint8_t *>(address) - kHeaderSize);
      if ((block->xBlockSize & kAllocatedBit) != 0 && block->pxNextFreeBlock == nullptr) total += size;
    });
  }
  memmgr_heap_thread_trace_depth--;
  (void)xTaskResumeAll();
  return total;
}

bool memmgr_heap_is_initialised(void) { return heap_region != nullptr; }

void memmgr_heap_debug_reset(void) {
  heap_region = nullptr;
  pxEnd = nullptr;
  xFreeBytesRemaining = 0;
  xMinimumEverFreeBytesRemaining = 0;
  memmgr_heap_thread_dict = nullptr;
  memmgr_heap_thread_trace_depth = 0;
}

// Read-only views for the tests (heap_internal.h).
const BlockLink_t *memmgr_heap_debug_free_list_head(void) { return &xStart; }
const BlockLink_t *memmgr_heap_debug_end_marker(void) { return pxEnd; }

#if defined(VUNO_TARGET_CHIP)
// On the chip the C library's allocation calls are this heap.
void *malloc(size_t size) { return pvPortMalloc(size); }
void free(void *pointer) { vPortFree(pointer); }
void *calloc(size_t count, size_t size) { return memmgr_calloc(count, size); }
void *realloc(void *pointer, size_t size) { return memmgr_realloc(pointer, size); }
char *strdup(const char *text) { return memmgr_strdup(text); }
struct _reent;
void *_malloc_r(struct _reent *, size_t size) { return pvPortMalloc(size); }
void _free_r(struct _reent *, void *pointer) { vPortFree(pointer); }
#endif

}  // extern "C"
