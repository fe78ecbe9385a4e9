// The core runtime's view of the kernel: scheduler state, scheduler locking,
// the tick and delays, and critical sections that work in every context
// (before the scheduler starts, in a thread, in an interrupt, with
// interrupts masked).
//
// The tick runs at 1000 Hz: one tick is one millisecond.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

// The token a critical section's enter returns and its exit takes back.
typedef struct {
  uint32_t isrm;        // BASEPRI found on entry (only when from_isr)
  bool from_isr;        // entered in an exception or with PRIMASK set
  bool kernel_running;  // the scheduler was running at entry
} __VunoCriticalInfo;

// Enters a critical section: in an interrupt or with PRIMASK set, raises
// BASEPRI to the kernel's system-call level (restored exactly on exit); in a
// running thread, the kernel's nesting critical section; before the
// scheduler starts, PRIMASK (exit enables interrupts unconditionally).
// Use enter and exit in pairs in the same function.
// Thread-safe and interrupt-safe; never blocks or allocates.
__VunoCriticalInfo __vuno_critical_enter(void);
void __vuno_critical_exit(__VunoCriticalInfo info);

// True in an exception; after the scheduler has started also with PRIMASK
// set. BASEPRI never counts. Thread-safe and interrupt-safe.
bool vuno_kernel_is_irq_or_masked(void);

// True only while the scheduler runs (not before start, not while
// suspended). Thread-safe and interrupt-safe.
bool vuno_kernel_is_running(void);

// Suspends the scheduler: returns 0 when this call suspended it, 1 when it
// was already suspended, -1 before the scheduler starts.
// Thread-safe; NOT interrupt-safe (fatal in an interrupt or masked).
int32_t vuno_kernel_lock(void);

// Restores a state vuno_kernel_lock returned: 0 resumes the scheduler
// (returns 0 when it runs again, else -1); 1 keeps it suspended (suspending
// it again only if it runs), returns 1; anything else returns -1, as does
// every call before the scheduler starts.
// Thread-safe; NOT interrupt-safe (fatal in an interrupt or masked).
int32_t vuno_kernel_restore_lock(int32_t lock);

// 1000. Thread-safe and interrupt-safe.
uint32_t vuno_kernel_get_tick_frequency(void);
// Milliseconds since the scheduler started. Thread-safe and interrupt-safe.
uint32_t vuno_get_tick(void);
// The identity (one tick is one millisecond). Thread-safe and interrupt-safe.
uint32_t vuno_ms_to_ticks(uint32_t ms);

// Sleeps `ticks`; 0 yields. Thread-safe; NOT interrupt-safe, not for the
// idle task (both fatal).
void vuno_delay_tick(uint32_t ticks);
// In a running thread sleeps at least `ms` full milliseconds (one tick more
// than asked, except for 0 which yields and for 0xFFFFFFFE/0xFFFFFFFF which
// pass unchanged); elsewhere spins. Thread-safe and interrupt-safe.
void vuno_delay_ms(uint32_t ms);
// Spins on the cycle counter; a delay too long for 32-bit cycle arithmetic
// is fatal. Thread-safe and interrupt-safe.
void vuno_delay_us(uint32_t us);

#ifdef __cplusplus
}
#endif
