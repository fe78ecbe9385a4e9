// Flash and memory queries, the boot mode, the debug hook.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/hal_calls.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalRtcBootModeDummy = 0,
} VunoHalNvmBootMode;

// Nothing to do on this target. Called on "Init". Thread-safe and
// interrupt-safe.
void vuno_hal_memory_init(void);

// Always 0 (this target has no pool). Thread-safe and interrupt-safe.
size_t vuno_hal_memory_get_free(void);
size_t vuno_hal_memory_max_pool_block(void);

// Always VunoHalRtcBootModeDummy. Thread-safe and interrupt-safe.
VunoHalNvmBootMode vuno_hal_nvm_get_boot_mode(void);

// vuno/hal_calls.h declares the rest: the heap region (an id other than the
// heap's is fatal), the empty pool, the heap track mode (None), the flash
// base 0x08000000 and free end 0x082CFF58, the fault datum (not stored here)
// and the debug hook (nothing). All thread-safe and interrupt-safe.

#ifdef __cplusplus
}
#endif
