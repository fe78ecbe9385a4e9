// The link between a subscribable object (message queue, stream buffer,
// semaphore) and the event loops that watch it.
//
// Every such object carries a VunoEventLoopLink right after its kernel
// object: one subscription slot per direction, each naming the item of the
// one loop that watches that direction. The object calls
// vuno_event_loop_link_notify after every change of its readiness; with no
// loop subscribed the call finds both slots empty and does nothing. The
// event loop fills the slots when it subscribes and defines the item.
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// The direction of a subscription, and the edge-trigger flag.
typedef enum {
  VunoEventLoopEventIn = 1,   // the object has something to take
  VunoEventLoopEventOut = 2,  // the object has room
  VunoEventLoopEventMask = VunoEventLoopEventIn | VunoEventLoopEventOut,
  VunoEventLoopEventFlagEdge = 4,
} VunoEventLoopEvent;

typedef struct VunoEventLoopItem VunoEventLoopItem;

typedef struct {
  VunoEventLoopItem *item_in;   // null when no loop watches In
  VunoEventLoopItem *item_out;  // null when no loop watches Out
} VunoEventLoopLink;

// How an event loop reaches a subscribable object of one type: its link, and
// whether it is ready in a direction (In or Out; anything else is a "Fatal
// Error" crash). Both thread-safe and interrupt-safe.
typedef VunoEventLoopLink *(*VunoEventLoopContractGetLink)(void *object);
typedef bool (*VunoEventLoopContractGetLevel)(void *object, VunoEventLoopEvent event);
typedef struct {
  VunoEventLoopContractGetLink get_link;
  VunoEventLoopContractGetLevel get_level;
} VunoEventLoopContract;

// Readiness changed in direction `event` (In takes precedence when both
// bits are given; neither is a "Fatal Error" crash). A null link is a fatal
// assertion. Thread-safe and interrupt-safe; never allocates or blocks.
void vuno_event_loop_link_notify(VunoEventLoopLink *link, VunoEventLoopEvent event);

// Queues `item` on its loop and wakes the loop (defined by the event loop,
// which owns the item). Must be called inside the runtime's critical
// section, which then covers both (it takes none of its own).
// Thread-safe and interrupt-safe.
void vuno_event_loop_item_notify(VunoEventLoopItem *item);

// True when no loop watches the object in either direction.
static inline int vuno_event_loop_link_is_empty(const VunoEventLoopLink *link) {
  return link->item_in == 0 && link->item_out == 0;
}

#ifdef __cplusplus
}
#endif
