// The kernel's internal contract between the scheduler (tasks.c, list.c and
// the port) and the kernel objects (queue.c, event_groups.c,
// stream_buffer.c, timers.c). Firmware never includes this header.
//
// The pattern every blocking object call follows:
//   for (;;) {
//     taskENTER_CRITICAL();
//     if (the operation can complete) { complete it;
//       if (a waiter was released and xTaskRemoveFromEventList() returned
//           pdTRUE) portYIELD_WITHIN_API();
//       taskEXIT_CRITICAL(); return success; }
//     if (ticks == 0) { taskEXIT_CRITICAL(); return failure; }
//     first time: vTaskInternalSetTimeOutState(&timeout);
//     else if (xTaskCheckForTimeOut(&timeout, &ticks)) {
//       taskEXIT_CRITICAL(); return failure; }
//     vTaskPlaceOnEventList(&object->waiters, ticks);
//     taskEXIT_CRITICAL();   // the switch away happens here
//   }
// Interrupts and other tasks run only at the kernel's defined points, so a
// condition checked inside the critical section holds until the task is on
// the event list.
#pragma once

#include "FreeRTOS.h"
#include "list.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

// Places the calling task on `event_list` (ordered by priority, highest
// first; equal priorities in arrival order) and, unless `ticks` is
// portMAX_DELAY, on the delayed list to wake after `ticks`. Requests the
// switch away; it happens when the caller leaves its critical section.
// Called inside a critical section, from a task, never from an interrupt.
void vTaskPlaceOnEventList(List_t *event_list, TickType_t ticks);

// Event-group form: the task waits unordered with `item_value` stored in
// its event item (the bits waited for and the wait options).
void vTaskPlaceOnUnorderedEventList(List_t *event_list, TickType_t item_value, TickType_t ticks);

// Removes the highest-priority waiter from `event_list` and makes it ready
// (also from its delayed list). Returns pdTRUE when that task has a higher
// priority than the running one, so the caller should yield (in a task:
// portYIELD_WITHIN_API; in an interrupt: set *pxHigherPriorityTaskWoken).
// Called inside a critical section or from an interrupt; while the scheduler
// is suspended the task is held on the pending-ready list until resume.
BaseType_t xTaskRemoveFromEventList(const List_t *event_list);

// Event-group form: wakes the task that owns `item`, storing `item_value`
// (the bits that woke it, with eventUNBLOCKED_DUE_TO_BIT_SET) in its item.
// Called with the scheduler suspended.
void vTaskRemoveFromUnorderedEventList(ListItem_t *item, TickType_t item_value);

// Returns the event item value of the calling task and resets it to the
// task's priority ordering value; the event group reads why it woke.
TickType_t uxTaskResetEventItemValue(void);

// Time-out bookkeeping without a critical section of its own.
void vTaskInternalSetTimeOutState(TimeOut_t *timeout);

// Records that a yield was wanted while the scheduler was suspended.
void vTaskMissedYield(void);

// Mutex support: priority inheritance. `holder` may be null.
BaseType_t xTaskPriorityInherit(TaskHandle_t holder);
BaseType_t xTaskPriorityDisinherit(TaskHandle_t holder);
void vTaskPriorityDisinheritAfterTimeout(TaskHandle_t holder, UBaseType_t highest_waiting_priority);
// Counts one more mutex held by the calling task and returns its handle.
TaskHandle_t pvTaskIncrementMutexHeldCount(void);

// The highest priority among the tasks waiting on `event_list`, or
// tskIDLE_PRIORITY when none waits.
UBaseType_t uxTaskGetHighestPriorityOfEventList(const List_t *event_list);

// Created by vTaskStartScheduler: the timer-service task and its queue.
BaseType_t xTimerCreateTimerTask(void);

// Back to the state after reset, between simulation runs in one process
// (the test harness calls them after the virtual core is reset).
// vTimerResetState has a no-op default in the port until timers.c defines it.
void vTaskResetState(void);
void vTimerResetState(void);

#ifdef __cplusplus
}
#endif
