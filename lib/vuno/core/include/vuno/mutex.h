// VunoMutex: a normal or recursive mutex over the kernel, with the kernel's
// priority inheritance. Only the holder releases it; a recursive mutex is
// released as many times as it was acquired.
#pragma once

#include <stdint.h>

#include "vuno/status.h"
#include "vuno/thread_id.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoMutexTypeNormal = 0,
  VunoMutexTypeRecursive = 1,
} VunoMutexType;

typedef struct VunoMutex VunoMutex;

// An unknown type is a "Fatal Error" crash. Thread-safe; NOT interrupt-safe
// (fatal in an interrupt).
VunoMutex *vuno_mutex_alloc(VunoMutexType type);
// Thread-safe; NOT interrupt-safe (fatal). The mutex must not be held.
void vuno_mutex_free(VunoMutex *mutex);

// Ok; ErrorTimeout after a non-zero time-out, ErrorResource for time-out 0.
// Thread-safe; in an interrupt returns ErrorISR without touching the mutex.
VunoStatus vuno_mutex_acquire(VunoMutex *mutex, uint32_t timeout);
// Ok; ErrorResource when the caller does not hold it.
// Thread-safe; in an interrupt returns ErrorISR.
VunoStatus vuno_mutex_release(VunoMutex *mutex);
// The holder, or null. Thread-safe and interrupt-safe.
VunoThreadId vuno_mutex_get_owner(VunoMutex *mutex);

#ifdef __cplusplus
}
#endif
