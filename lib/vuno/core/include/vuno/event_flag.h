// VunoEventFlag: a word of 24 event bits (0-23; the kernel keeps the top
// byte) with wait-any, wait-all and no-clear, over a kernel event group.
// Results are bit sets; errors have bit 31 set (VunoFlagError..., defined
// with the thread flags in vuno/thread.h).
#pragma once

#include <stdint.h>

#include "vuno/thread.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoEventFlag VunoEventFlag;

// Thread-safe; NOT interrupt-safe (fatal in an interrupt).
VunoEventFlag *vuno_event_flag_alloc(void);
void vuno_event_flag_free(VunoEventFlag *flag);

// Sets bits (below 0x1000000, else fatal); returns the group's bits after
// the call (in an interrupt: `flags`, the set being deferred to the
// timer-service task, or VunoFlagErrorResource when its queue is full).
// Thread-safe and interrupt-safe.
uint32_t vuno_event_flag_set(VunoEventFlag *flag, uint32_t flags);
// Clears bits; returns the bits before (in an interrupt deferred as for set).
// Thread-safe and interrupt-safe.
uint32_t vuno_event_flag_clear(VunoEventFlag *flag, uint32_t flags);
// Waits for any (VunoFlagWaitAll: every) bit of `flags` (non-zero, below
// 0x1000000); returns the bits before clearing (none cleared with
// VunoFlagNoClear); VunoFlagErrorTimeout, or VunoFlagErrorResource for
// time-out 0. Thread-safe; NOT interrupt-safe (fatal).
uint32_t vuno_event_flag_wait(VunoEventFlag *flag, uint32_t flags, uint32_t options, uint32_t timeout);

#ifdef __cplusplus
}
#endif
