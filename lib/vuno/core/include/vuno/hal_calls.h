// The hardware-layer calls the core runtime makes.
//
// They belong to the hardware layer (vuno_hal); the runtime declares what it
// needs here so that it builds on its own. The hardware layer's definitions
// must match these signatures. In the runtime's unit tests the test support
// defines them over the virtual core.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalMemoryRegionIdHeap = 0,
} VunoHalMemoryRegionId;

typedef struct {
  void *start;
  uint32_t size_bytes;
} VunoHalMemoryRegion;

typedef enum {
  VunoHalMemoryHeapTrackModeNone = 0,
  VunoHalMemoryHeapTrackModeMain = 1,
  VunoHalMemoryHeapTrackModeTree = 2,
  VunoHalMemoryHeapTrackModeAll = 3,
} VunoHalMemoryHeapTrackMode;

// Memory. The region record is static; null for an unknown id.
const VunoHalMemoryRegion *vuno_hal_memory_get_region(VunoHalMemoryRegionId id);
// The hardware layer's memory pool: null when it has no memory.
void *vuno_hal_memory_alloc(size_t size);
size_t vuno_hal_memory_pool_get_free(void);
size_t vuno_hal_memory_pool_get_max_block(void);
VunoHalMemoryHeapTrackMode vuno_hal_memory_get_heap_track_mode(void);

// Interrupts: the name of exception `exception_number` (IPSR's low 8 bits),
// or null when the interrupt layer has none.
const char *vuno_hal_interrupt_get_name(uint8_t exception_number);
// Processor cycles spent in the timed interrupt routines (wraps).
uint32_t vuno_hal_interrupt_get_time_in_isr_total(void);

// Processor cycle counter.
uint32_t vuno_hal_cpu_get_cycles_per_us(void);
uint32_t vuno_hal_cpu_get_cycle_count(void);

// Used at the end of a crash.
void vuno_hal_debug_enable(void);
uint32_t vuno_hal_flash_get_base(void);
uint32_t vuno_hal_flash_get_free_end_address(void);
void vuno_hal_nvm_set_fault_data(const char *fault);
__attribute__((noreturn)) void vuno_hal_power_reset(void);

#ifdef __cplusplus
}
#endif
