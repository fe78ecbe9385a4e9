// VunoPubSub (see vuno/pubsub.h): a singly linked list, newest first, under
// a normal mutex. Holding the mutex while callbacks run serialises publishes
// and guarantees that no subscriber is removed while it is being called.
#include "vuno/pubsub.h"

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/mutex.h"
#include "vuno/status.h"

namespace {

struct Node {
  Node *next;
  VunoPubSubSubscription subscription;  // its address is the handle
};

}  // namespace

struct VunoPubSub {
  Node *items;
  VunoMutex *mutex;
};

namespace {

void lock(VunoPubSub *pubsub) { vuno_check(vuno_mutex_acquire(pubsub->mutex, VunoWaitForever) == VunoStatusOk); }
void unlock(VunoPubSub *pubsub) { vuno_check(vuno_mutex_release(pubsub->mutex) == VunoStatusOk); }

}  // namespace

extern "C" {

VunoPubSub *vuno_pubsub_alloc(void) {
  VunoPubSub *pubsub = static_cast<VunoPubSub *>(memmgr_malloc(sizeof(VunoPubSub)));
  pubsub->mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
  return pubsub;
}

VunoPubSubSubscription *vuno_pubsub_subscribe(VunoPubSub *pubsub, VunoPubSubCallback callback, void *context) {
  vuno_check(pubsub != nullptr);
  vuno_check(callback != nullptr);
  Node *node = static_cast<Node *>(memmgr_malloc(sizeof(Node)));
  node->subscription = VunoPubSubSubscription{callback, context};
  lock(pubsub);
  node->next = pubsub->items;
  pubsub->items = node;
  unlock(pubsub);
  return &node->subscription;
}

void vuno_pubsub_unsubscribe(VunoPubSub *pubsub, VunoPubSubSubscription *subscription) {
  vuno_assert(pubsub != nullptr);
  vuno_assert(subscription != nullptr);
  Node *found = nullptr;
  lock(pubsub);
  for (Node **link = &pubsub->items; *link != nullptr; link = &(*link)->next) {
    if (&(*link)->subscription == subscription) {
      found = *link;
      *link = found->next;
      break;
    }
  }
  unlock(pubsub);
  vuno_check(found != nullptr);
  memmgr_free(found);
}

void vuno_pubsub_publish(VunoPubSub *pubsub, void *message) {
  vuno_check(pubsub != nullptr);
  lock(pubsub);
  for (Node *node = pubsub->items; node != nullptr; node = node->next) {
    node->subscription.callback(message, node->subscription.callback_context);
  }
  unlock(pubsub);
}

}  // extern "C"
