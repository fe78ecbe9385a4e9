// Event groups: a word of 24 event bits (bits 0-23; the top byte is the
// kernel's) that tasks set, clear and wait on.
//
// Every group lives in a StaticEventGroup_t the caller supplies (it may be
// on the caller's stack); the handle is that block's address. The block
// carries a check value, so a call on a deleted group or on a pointer that
// is no group fails a kernel assertion.
//
// Interrupts never touch a group directly: their set and clear are handed
// to the timer-service task (timers.h) and take effect when it runs them.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

struct EventGroupDef_t;
typedef struct EventGroupDef_t *EventGroupHandle_t;
typedef TickType_t EventBits_t;

// Creates a group with every bit clear. Not interrupt-safe; allowed before
// the scheduler starts.
EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t *group_block);

// Invalidates the group; tasks still waiting on it return with no bits.
// The block may be reused when the call returns. Not interrupt-safe.
void vEventGroupDelete(EventGroupHandle_t group);

// Sets `bits` and wakes every waiter whose condition now holds (clearing
// the bits those waiters asked to clear). Returns the group's bits after
// that. Asserts on bits in the top byte. Thread-safe; not interrupt-safe.
EventBits_t xEventGroupSetBits(EventGroupHandle_t group, EventBits_t bits);

// Clears `bits`; returns the group's bits before the clear. Asserts on bits
// in the top byte. Thread-safe; not interrupt-safe.
EventBits_t xEventGroupClearBits(EventGroupHandle_t group, EventBits_t bits);
#define xEventGroupGetBits(group) xEventGroupClearBits((group), 0)

// Waits up to `ticks` until any (or, with wait_for_all, every) bit of
// `bits` is set. Returns the group's bits when the condition held, before
// the requested bits were cleared (clear_on_exit); on a time-out (or with
// ticks 0 and the condition not met) the current bits, nothing cleared.
// Zero `bits` or bits in the top byte assert. Thread-safe; not
// interrupt-safe.
EventBits_t xEventGroupWaitBits(EventGroupHandle_t group, EventBits_t bits, BaseType_t clear_on_exit,
                                BaseType_t wait_for_all, TickType_t ticks);

// The current bits. Interrupt-safe.
EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t group);

// Posts the set (clear) to the timer-service task's command queue; the
// bits change when that task runs it, after the commands already queued.
// Returns pdFAIL, changing nothing, when the queue is full. *woken as for
// the queue calls. Interrupt-safe.
BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t group, EventBits_t bits, BaseType_t *woken);
BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t group, EventBits_t bits);

// The deferred halves, run by the timer-service task (the plain set and
// clear on the group). Not for direct use; not interrupt-safe.
void vEventGroupSetBitsCallback(void *group, uint32_t bits);
void vEventGroupClearBitsCallback(void *group, uint32_t bits);

#ifdef __cplusplus
}
#endif
