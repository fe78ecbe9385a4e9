// The event loop's records, shared by the loop (event_loop.cpp) and its
// timers (event_loop_timer.cpp). Not public.
#pragma once

#include <stdint.h>

#include "containers/hash_dict.h"
#include "containers/intrusive_list.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/heap_allocator.h"

// One subscription of one object in one loop (heap, zero-filled).
struct VunoEventLoopItem {
  VunoEventLoop *owner;  // cleared when the item is to be freed after its running callback
  VunoEventLoopEvent event;
  VunoEventLoopObject *object;
  const VunoEventLoopContract *contract;
  VunoEventLoopEventCallback callback;
  void *callback_context;
  containers::ListHook waiting_hook;  // linked exactly while the item waits
};

struct VunoEventLoopTimer {
  VunoEventLoop *owner;
  VunoEventLoopTimerCallback callback;
  void *context;
  uint32_t interval;       // in force while active
  uint32_t start_time;     // tick count at the start of the current period
  uint32_t next_interval;  // of the latest start request
  containers::ListHook active_hook;
  containers::ListHook request_hook;
  uint8_t request;  // VunoEventLoopTimerRequest
  bool active;
  bool periodic;
};

struct VunoEventLoopPendingQueueItem {
  VunoEventLoopPendingQueueItem *next;
  VunoEventLoopPendingCallback callback;
  void *context;
};

using VunoEventLoopWaitingList = containers::IntrusiveList<VunoEventLoopItem, &VunoEventLoopItem::waiting_hook>;
using VunoEventLoopTimerList = containers::IntrusiveList<VunoEventLoopTimer, &VunoEventLoopTimer::active_hook>;
using VunoEventLoopTimerQueue = containers::IntrusiveList<VunoEventLoopTimer, &VunoEventLoopTimer::request_hook>;
// Object address to its item. Only the owner thread touches it; notifiers
// from other threads and interrupts reach items through the objects' links.
using VunoEventLoopTree = containers::HashDict<void *, VunoEventLoopItem *, vuno::HeapAllocator>;

struct VunoEventLoopCustom {
  uint32_t events;  // raised, not yet delivered
  VunoEventLoopCustomCallback callback;
  void *context;
};

struct VunoEventLoop {
  void *thread_id;  // the owner task, fixed at creation
  volatile uint8_t state;
  VunoEventLoopItem *volatile current_item;
  VunoEventLoopTree tree;
  VunoEventLoopWaitingList waiting_list;
  VunoEventLoopTimerList timer_list;
  VunoEventLoopTimerQueue timer_queue;
  VunoEventLoopPendingQueueItem *pending_head;
  VunoEventLoopPendingQueueItem *pending_tail;
  VunoEventLoopCustom custom;
};

// Sets `flags` in the owner's notification word (from an interrupt with the
// interrupt form). Thread-safe and interrupt-safe.
void vuno_event_loop_raise(void *thread_id, uint32_t flags);
// Fatal unless the caller is the loop's owner thread.
void vuno_event_loop_check_owner(const VunoEventLoop *loop);

// The timers' part of the run cycle (owner thread only).
uint32_t vuno_event_loop_timer_wait_time(VunoEventLoop *loop);
void vuno_event_loop_timer_process_requests(VunoEventLoop *loop);
void vuno_event_loop_timer_fire_one(VunoEventLoop *loop);
