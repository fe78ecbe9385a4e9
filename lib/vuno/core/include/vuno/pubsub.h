// VunoPubSub: a broadcast point. A publisher hands a message pointer to
// every current subscriber, newest subscription first, synchronously in the
// publisher's thread, with the pubsub's mutex held.
//
// A callback must not subscribe, unsubscribe or publish on its own pubsub
// (the mutex is not recursive). Pubsubs live for the system's life.
// Every call: thread-safe; NOT interrupt-safe (it takes a mutex).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoPubSub VunoPubSub;

typedef void (*VunoPubSubCallback)(const void *message, void *context);

typedef struct {
  VunoPubSubCallback callback;
  void *callback_context;
} VunoPubSubSubscription;

// An empty pubsub.
VunoPubSub *vuno_pubsub_alloc(void);
// Adds a subscription in front of the others and returns its handle. A null
// pubsub or callback is fatal.
VunoPubSubSubscription *vuno_pubsub_subscribe(VunoPubSub *pubsub, VunoPubSubCallback callback, void *context);
// Removes and frees a subscription; a handle not in the list is fatal.
void vuno_pubsub_unsubscribe(VunoPubSub *pubsub, VunoPubSubSubscription *subscription);
// Calls every subscriber with `message`. A null pubsub is fatal.
void vuno_pubsub_publish(VunoPubSub *pubsub, void *message);

#ifdef __cplusplus
}
#endif
