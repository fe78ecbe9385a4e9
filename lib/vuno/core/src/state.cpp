// VunoState (see vuno/state.h): one heap block with the item inline at its
// end, a normal mutex and an intrusive list of subscriptions in order of
// subscription. The bounded lock wait turns a writer that never releases,
// or a callback that re-enters its own holder, into a stop with a crash
// report instead of a silent hang.
#include "vuno/state.h"

#include <string.h>

#include <new>

#include "containers/intrusive_list.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"
#include "vuno/status.h"

struct VunoStateSub {
  VunoState *state;
  VunoStateCallback callback;
  void *context;
  containers::ListHook hook;
};

using StateSubList = containers::IntrusiveList<VunoStateSub, &VunoStateSub::hook>;

struct VunoState {
  VunoMutex *mutex;
  StateSubList sub_list;
  size_t item_size;
  alignas(8) unsigned char item[];
};

namespace {

constexpr uint32_t kLockLimitMs = 5000;

void lock(VunoState *state) {
  vuno_check(vuno_mutex_acquire(state->mutex, vuno_ms_to_ticks(kLockLimitMs)) == VunoStatusOk);
}
void unlock(VunoState *state) { vuno_check(vuno_mutex_release(state->mutex) == VunoStatusOk); }

}  // namespace

extern "C" {

VunoState *vuno_state_alloc(size_t item_size) {
  vuno_check(item_size != 0);
  VunoState *state = static_cast<VunoState *>(memmgr_malloc(sizeof(VunoState) + item_size));
  new (&state->sub_list) StateSubList();
  state->mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
  state->item_size = item_size;
  return state;
}

void *vuno_state_acquire(VunoState *state) {
  vuno_check(state != nullptr);
  lock(state);
  return state->item;
}

void vuno_state_release(VunoState *state) {
  vuno_check(state != nullptr);
  vuno_check(vuno_mutex_get_owner(state->mutex) != nullptr);
  for (VunoStateSub *sub : state->sub_list) sub->callback(state->item, sub->context);
  unlock(state);
}

void vuno_state_get(VunoState *state, void *item_out) {
  vuno_check(state != nullptr);
  vuno_check(item_out != nullptr);
  lock(state);
  memcpy(item_out, state->item, state->item_size);
  unlock(state);
}

VunoStateSub *vuno_state_subscribe(VunoState *state, VunoStateCallback callback, void *context) {
  vuno_check(state != nullptr);
  vuno_check(callback != nullptr);
  VunoStateSub *sub = static_cast<VunoStateSub *>(memmgr_malloc(sizeof(VunoStateSub)));
  new (sub) VunoStateSub{state, callback, context, {}};
  lock(state);
  state->sub_list.push_back(sub);
  callback(state->item, context);
  unlock(state);
  return sub;
}

void vuno_state_unsubscribe(VunoStateSub *sub) {
  vuno_check(sub != nullptr);
  VunoState *state = sub->state;
  lock(state);
  state->sub_list.remove(sub);
  unlock(state);
  memmgr_free(sub);
}

}  // extern "C"
