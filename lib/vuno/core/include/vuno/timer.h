// VunoTimer: a kernel software timer whose callback runs in the kernel's
// timer-service task "TimersSrv", for code without an event loop of its
// own. Start, stop and delete are commands the service task applies in
// order, so an expiry it handles before a stop still calls back; free waits
// until the service task has handled the delete, so no callback runs after
// free returns.
//
// Every call: thread-safe; NOT interrupt-safe (fatal in an interrupt or
// with interrupts masked). Free and flush must not be called from a timer
// callback (the flush would wait for itself). A null timer or callback is
// fatal.
#pragma once

#include <stdint.h>

#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoTimer VunoTimer;

typedef void (*VunoTimerCallback)(void *context);

typedef enum {
  VunoTimerTypeOnce = 0,
  VunoTimerTypePeriodic = 1,  // any non-zero type reloads
} VunoTimerType;

// A dormant timer.
VunoTimer *vuno_timer_alloc(VunoTimerCallback func, VunoTimerType type, void *context);
// Starts a dormant timer, or restarts a running one from now, with `ticks`
// (at least 1; 0xFFFFFFFF is fatal). ErrorResource if the command could not
// be posted.
VunoStatus vuno_timer_start(VunoTimer *timer, uint32_t ticks);
// Makes the timer dormant. Returns Ok.
VunoStatus vuno_timer_stop(VunoTimer *timer);
// Deletes the timer and releases it once the service task is done with it.
void vuno_timer_free(VunoTimer *timer);
// Returns once the service task has handled every command posted before.
void vuno_timer_flush(void);

#ifdef __cplusplus
}
#endif
