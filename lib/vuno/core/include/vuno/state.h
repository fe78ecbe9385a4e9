// VunoState: a value cell shared between threads. A writer acquires it,
// changes the item in place and releases it; at every release each
// subscriber is told, oldest subscription first, in the writer's thread with
// the lock held. A new subscriber is told the current value at once.
//
// The lock waits at most 5000 ms; not getting it stops the system, so a
// callback must never acquire, get, subscribe or unsubscribe on its own
// state holder. State holders live for the system's life.
// Every call: thread-safe; NOT interrupt-safe (it takes a mutex). A null
// state, subscription, output or callback is fatal.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoState VunoState;
typedef struct VunoStateSub VunoStateSub;

typedef void (*VunoStateCallback)(const void *item, void *context);

// A holder of `item_size` (non-zero) bytes, all zero.
VunoState *vuno_state_alloc(size_t item_size);
// Takes the lock and returns the item for the caller to change.
void *vuno_state_acquire(VunoState *state);
// Tells every subscriber and lets the lock go; fatal when it is not held.
void vuno_state_release(VunoState *state);
// Copies the item out under the lock.
void vuno_state_get(VunoState *state, void *item_out);
// Appends a subscription and calls it once with the current item.
VunoStateSub *vuno_state_subscribe(VunoState *state, VunoStateCallback callback, void *context);
// Removes and frees the subscription.
void vuno_state_unsubscribe(VunoStateSub *sub);

#ifdef __cplusplus
}
#endif
