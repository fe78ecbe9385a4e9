// Thread list: a caller-owned snapshot of every kernel task, refreshed on
// demand, from which per-task CPU load, stack use and state are shown, with
// the share of time spent in interrupts. Items persist between refreshes so
// that run-time counters can be differenced; names and application ids are
// copied into the items, never pointed to, since a task's record may be
// freed while the list lives.
//
// A list belongs to one thread: thread-safe for that one owner; NOT
// interrupt-safe. A null list is fatal.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno/thread_id.h"

#ifdef __cplusplus
extern "C" {
#endif

// Longer texts are cut to fit.
#define VUNO_THREAD_LIST_TEXT_SIZE 32

typedef struct {
  VunoThreadId thread;  // the task handle
  char app_id[VUNO_THREAD_LIST_TEXT_SIZE];
  char name[VUNO_THREAD_LIST_TEXT_SIZE];
  uint8_t priority;        // current
  uint32_t stack_address;  // start (lowest address) of the stack
  uint32_t heap;           // bytes held; 0 without heap accounting
  uint32_t stack_size;     // bytes
  uint32_t stack_min_free; // bytes never used
  const char *state;       // vuno_thread_state_name
  float cpu;               // percent of the run time between the last two refreshes
  uint32_t counter_previous;
  uint32_t counter_current;  // the task's run-time counter at the last two refreshes
  uint32_t tick;             // of the refresh that last saw the task
} VunoThreadListItem;

typedef struct VunoThreadList VunoThreadList;

// An empty list.
VunoThreadList *vuno_thread_list_alloc(void);
// Frees every item and the list.
void vuno_thread_list_free(VunoThreadList *list);
size_t vuno_thread_list_size(VunoThreadList *list);
// Items in order of first appearance; a position past the end is fatal.
VunoThreadListItem *vuno_thread_list_get_at(VunoThreadList *list, size_t position);
// The item of `thread`, appended zero-filled if new.
VunoThreadListItem *vuno_thread_list_get_or_insert(VunoThreadList *list, VunoThreadId thread);
// Shifts the run-time and interrupt-time totals, drops the items not seen
// at `tick` and computes every remaining item's load.
void vuno_thread_list_process(VunoThreadList *list, uint32_t runtime, uint32_t tick);
// Interrupt time over run time between the last two refreshes (a fraction;
// 0 before two refreshes have counted any run time).
float vuno_thread_list_get_isr_time(VunoThreadList *list);

// Refreshes the list from the kernel's task states and run-time counters,
// with the scheduler suspended. Fatal in an interrupt.
bool vuno_thread_enumerate(VunoThreadList *list);

#ifdef __cplusplus
}
#endif
