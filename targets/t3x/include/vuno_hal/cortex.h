// The processor core: the cycle counter and system reset.
#pragma once

#include <stdint.h>

#include "vuno/hal_calls.h"

#ifdef __cplusplus
extern "C" {
#endif

// Enables trace (DEMCR TRCENA and MON_EN), starts the DWT cycle counter from
// zero. Early initialisation, before the scheduler. Not thread-safe.
void vuno_hal_cortex_init_early(void);

// Requests a system reset, keeping the priority grouping; never returns.
// Thread-safe and interrupt-safe.
__attribute__((noreturn)) void vuno_hal_cortex_system_reset(void);

// vuno_hal_power_reset, vuno_hal_cpu_get_cycle_count and
// vuno_hal_cpu_get_cycles_per_us are declared in vuno/hal_calls.h; all three
// are thread-safe and interrupt-safe. The cycle count wraps at 32 bits;
// cycles per microsecond is SystemCoreClock / 1000000 (180 once the PLL runs).

#ifdef __cplusplus
}
#endif
