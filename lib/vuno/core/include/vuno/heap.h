// The firmware's one heap: first fit over one RAM region, address-ordered
// free list with coalescing, serialised by suspending the scheduler.
//
// Every allocation and every release is zero-filled, and no allocation
// fails for its caller: exhaustion crashes "out of memory", a zero-size
// request "malloc(0)", use from an interrupt "memmgt in ISR", a damaged or
// twice-released block "FreeRTOS Assert". The kernel's entry points
// (pvPortMalloc and friends) are this heap. On the chip the C library's
// malloc family is this heap too; on the simulation target the process's
// own malloc is left alone and firmware code calls the memmgr_ names below.
//
// Unless a call says otherwise: thread-safe (scheduler suspension), NOT
// interrupt-safe (crashes "memmgt in ISR"), allowed with interrupts masked
// in a thread and before the scheduler starts.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Zero-filled block of `size` bytes, 8-byte aligned; never null.
void *memmgr_malloc(size_t size);
// Releases a block; null is ignored.
void memmgr_free(void *pointer);
// memmgr_malloc(count × size); a product past 32 bits crashes "out of memory".
void *memmgr_calloc(size_t count, size_t size);
// Size 0 frees and returns null; otherwise a new zero-filled block holding
// the old contents up to the smaller of the old capacity and `size`.
void *memmgr_realloc(void *pointer, size_t size);
// Copy of `text`; a null text is a fatal check.
char *memmgr_strdup(const char *text);

// The kernel's allocation entry points (same behaviour as above).
void *pvPortMalloc(size_t size);
void vPortFree(void *pointer);
size_t xPortGetFreeHeapSize(void);
size_t xPortGetMinimumEverFreeHeapSize(void);
size_t xPortGetTotalHeapSize(void);

// Figures. Plain word reads: thread-safe and interrupt-safe.
// Total is a fatal assertion before the heap's first use.
size_t memmgr_get_total_heap(void);
size_t memmgr_get_free_heap(void);
size_t memmgr_get_minimum_free_heap(void);
// Largest free block, header included; 0 if none. Thread-safe, not
// interrupt-safe.
size_t memmgr_heap_get_max_free_block(void);
// Prints "A %p S %lu\r\n" per free block to the calling thread's stdout.
// Thread-safe, not interrupt-safe.
void memmgr_heap_printf_free_blocks(void);

// The hardware layer's pool first, the heap when the pool has nothing.
void *memmgr_alloc_from_pool(size_t size);
size_t memmgr_pool_get_free(void);
size_t memmgr_pool_get_max_block(void);

// Per-thread accounting of the bytes a thread still holds. Registering a
// thread twice, or removing one that is not registered, is a fatal check.
// Thread-safe, not interrupt-safe.
void memmgr_heap_enable_thread_trace(void *thread_id);
void memmgr_heap_disable_thread_trace(void *thread_id);
// (size_t)-1 for a thread that is not registered.
size_t memmgr_heap_get_thread_memory(void *thread_id);

#ifdef __cplusplus
}
#endif
