// Software timers and the timer-service task "TimersSrv".
//
// The timer-service task (priority configTIMER_TASK_PRIORITY, created when
// the scheduler starts) owns every timer. Tasks change a timer only by
// posting a command to its queue of configTIMER_QUEUE_LENGTH entries; the
// task applies the commands in order, runs the callbacks of expired timers
// (before the commands queued by the time it looks), and runs functions
// pended on it, also in queue order.
//
// Every timer lives in a StaticTimer_t the caller supplies; the handle is
// that block's address. The block carries a check value, so a command for a
// deleted timer or for a pointer that is no timer fails a kernel assertion.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

struct tmrTimerControl;
typedef struct tmrTimerControl *TimerHandle_t;
typedef void (*TimerCallbackFunction_t)(TimerHandle_t timer);
typedef void (*PendedFunction_t)(void *parameter1, uint32_t parameter2);

// Command numbers for xTimerGenericCommand (the ones offered).
#define tmrCOMMAND_STOP ((BaseType_t)3)
#define tmrCOMMAND_CHANGE_PERIOD ((BaseType_t)4)
#define tmrCOMMAND_DELETE ((BaseType_t)5)

// Creates a dormant timer: `period` ticks (non-zero), one-shot or
// auto-reloading, with `timer_id` for the callback to read back. `name` is
// kept for debugging only (may be null). Not interrupt-safe; allowed before
// the scheduler starts.
TimerHandle_t xTimerCreateStatic(const char *name, TickType_t period, BaseType_t auto_reload, void *timer_id,
                                 TimerCallbackFunction_t callback, StaticTimer_t *timer_block);

// Posts `command` for `timer`, waiting up to `ticks` for room in the queue
// (no waiting before the scheduler starts). Returns pdPASS when posted,
// pdFAIL otherwise. The commands, as the timer-service task applies them:
// - change period (value: the new period): sets the period and (re)starts
//   the timer, due `value` ticks after the task handles the command; a zero
//   period is a kernel assertion there;
// - stop: makes the timer dormant;
// - delete: makes it dormant and invalidates it; its block may be reused
//   once the task has handled the command.
// `woken` is not used (commands are posted from tasks; pass null).
// Thread-safe; not interrupt-safe.
BaseType_t xTimerGenericCommand(TimerHandle_t timer, BaseType_t command, TickType_t value, BaseType_t *woken,
                                TickType_t ticks);
#define xTimerChangePeriod(timer, period, ticks) \
  xTimerGenericCommand((timer), tmrCOMMAND_CHANGE_PERIOD, (period), NULL, (ticks))
#define xTimerStop(timer, ticks) xTimerGenericCommand((timer), tmrCOMMAND_STOP, 0U, NULL, (ticks))
#define xTimerDelete(timer, ticks) xTimerGenericCommand((timer), tmrCOMMAND_DELETE, 0U, NULL, (ticks))

// The id given at creation. Thread-safe and interrupt-safe.
void *pvTimerGetTimerID(TimerHandle_t timer);

// Queues `function`(parameter1, parameter2) to run on the timer-service
// task after every command already queued, waiting up to `ticks` for room.
// Returns pdPASS when queued. Thread-safe; not interrupt-safe.
BaseType_t xTimerPendFunctionCall(PendedFunction_t function, void *parameter1, uint32_t parameter2,
                                  TickType_t ticks);
// Interrupt form, never waiting: pdFAIL when the queue is full. *woken as
// for the queue calls. Interrupt-safe.
BaseType_t xTimerPendFunctionCallFromISR(PendedFunction_t function, void *parameter1, uint32_t parameter2,
                                         BaseType_t *woken);

#ifdef __cplusplus
}
#endif
