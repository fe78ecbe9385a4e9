// VunoEventLoopTimer: a one-shot or periodic timer of one event loop, whose
// callback runs on the loop's own thread.
//
// Every operation is a request the loop applies on its next pass; a newer
// request replaces a pending one. Expiries are tested once per pass and at
// most one timer fires per pass. Times are kernel ticks (1 ms) in unsigned
// 32-bit arithmetic, so the tick counter's wrap is harmless.
//
// All calls but is_running are owner only (the loop's thread; fatal
// otherwise) and NOT interrupt-safe. A null timer, loop or callback is fatal.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vuno/event_loop.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoEventLoopTimer VunoEventLoopTimer;

typedef enum {
  VunoEventLoopTimerTypeOnce = 0,
  VunoEventLoopTimerTypePeriodic = 1,
} VunoEventLoopTimerType;

typedef enum {
  VunoEventLoopTimerRequestNone = 0,
  VunoEventLoopTimerRequestStart = 1,
  VunoEventLoopTimerRequestStop = 2,
  VunoEventLoopTimerRequestFree = 3,
} VunoEventLoopTimerRequest;

typedef void (*VunoEventLoopTimerCallback)(void *context);

// An inactive timer of `loop`; a type above 1 is fatal.
VunoEventLoopTimer *vuno_event_loop_timer_alloc(VunoEventLoop *loop, VunoEventLoopTimerCallback callback,
                                                VunoEventLoopTimerType type, void *context);
// (Re)starts the timer with `interval` ticks from the moment the loop
// applies the request. A periodic timer needs a non-zero interval (fatal).
void vuno_event_loop_timer_start(VunoEventLoopTimer *timer, uint32_t interval);
void vuno_event_loop_timer_stop(VunoEventLoopTimer *timer);
// Releases the timer on the loop's next pass; nothing more may be asked of
// it (fatal).
void vuno_event_loop_timer_free(VunoEventLoopTimer *timer);
// Whether the timer is active as of the requests applied so far.
// Thread-safe and interrupt-safe (a plain read).
bool vuno_event_loop_timer_is_running(VunoEventLoopTimer *timer);

#ifdef __cplusplus
}
#endif
