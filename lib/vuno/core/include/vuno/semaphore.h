// VunoSemaphore: a counting semaphore over the kernel, binary when its
// maximum is 1. It can wake event loops: a release notifies In (something
// to acquire), an acquire Out (room for a release).
#pragma once

#include <stdint.h>

#include "vuno/event_loop_link.h"
#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoSemaphore VunoSemaphore;

// max_count ≥ 1, initial_count ≤ max_count (fatal otherwise).
// Thread-safe; NOT interrupt-safe (fatal in an interrupt).
VunoSemaphore *vuno_semaphore_alloc(uint32_t max_count, uint32_t initial_count);
// No event loop may be subscribed. Thread-safe; NOT interrupt-safe (fatal).
void vuno_semaphore_free(VunoSemaphore *semaphore);

// Ok; ErrorTimeout after a non-zero time-out; ErrorResource for time-out 0.
// Thread-safe and interrupt-safe (in an interrupt only time-out 0, else
// ErrorParameter).
VunoStatus vuno_semaphore_acquire(VunoSemaphore *semaphore, uint32_t timeout);
// Ok; ErrorResource when the count is at its maximum.
// Thread-safe and interrupt-safe.
VunoStatus vuno_semaphore_release(VunoSemaphore *semaphore);
// Thread-safe and interrupt-safe.
uint32_t vuno_semaphore_get_count(VunoSemaphore *semaphore);
// How many more releases would succeed. Thread-safe and interrupt-safe.
uint32_t vuno_semaphore_get_space(VunoSemaphore *semaphore);

// The event loop's view: In while the count is above 0, Out while below
// the maximum.
extern const VunoEventLoopContract vuno_semaphore_event_loop_contract;

#ifdef __cplusplus
}
#endif
