// VunoEventLoop (see vuno/event_loop.h).
//
// What other threads and interrupts touch — the waiting list, the objects'
// link slots and the custom bits — is guarded by the runtime's critical
// section (but for the owner's look at whether items wait: see
// has_waiting), and the notify path only links an item through its
// embedded hook and sets a notification bit, so it never allocates. The
// object map, the pending queue and the callback fields belong to the owner
// thread alone and need no lock; that is also why every allocation happens
// on the owner.
#include "vuno/event_loop.h"

#include <atomic>
#include <new>

#include "FreeRTOS.h"
#include "task.h"
#include "cpu.h"
#include "event_loop_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/semaphore.h"
#include "vuno/stream_buffer.h"
#include "vuno/thread.h"

namespace {

constexpr UBaseType_t kNotifyIndex = 2;  // index 1 carries the thread flags
constexpr const char *kTag = "VunoEventLoop";

class Critical {
 public:
  Critical() : info_(__vuno_critical_enter()) {}
  ~Critical() { __vuno_critical_exit(info_); }
  Critical(const Critical &) = delete;
  Critical &operator=(const Critical &) = delete;

 private:
  __VunoCriticalInfo info_;
};

uint32_t direction_of(VunoEventLoopEvent event) { return static_cast<uint32_t>(event) & VunoEventLoopEventMask; }

bool is_edge(const VunoEventLoopItem *item) {
  return (static_cast<uint32_t>(item->event) & VunoEventLoopEventFlagEdge) != 0;
}

// The link slot of the item's direction; no direction or both is fatal.
VunoEventLoopItem **slot_of(VunoEventLoopLink *link, VunoEventLoopEvent event) {
  switch (direction_of(event)) {
    case VunoEventLoopEventIn:
      return &link->item_in;
    case VunoEventLoopEventOut:
      return &link->item_out;
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
}

bool level_of(const VunoEventLoopItem *item) {
  return item->contract->get_level(item->object, static_cast<VunoEventLoopEvent>(direction_of(item->event)));
}

void free_item(VunoEventLoopItem *item) { memmgr_free(item); }

// Whether items wait, read by the owner without a critical section. Only
// the owner takes items off the list; notifiers only append, each inside a
// critical section (so never halfway, as seen from the owner) and each
// followed by its own wake-up. So a list seen non-empty stays so until the
// owner serves it, and an append the reading misses raises the flag itself:
// the answer is the one a critical section would give. The read is of one
// aligned word (the head's link), atomic on the core; the fence keeps the
// compiler from reusing an older read, as an interrupt on this core may have
// changed it.
bool has_waiting(const VunoEventLoop *loop) {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return !loop->waiting_list.empty();
}

void subscribe(VunoEventLoop *loop, void *object, const VunoEventLoopContract *contract, VunoEventLoopEvent event,
               VunoEventLoopEventCallback callback, void *context) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  vuno_check(object != nullptr);
  vuno_check(callback != nullptr);
  vuno_assert(contract != nullptr);
  vuno_check(!loop->tree.contains(object));

  // Made before the critical section: only this thread reaches the map,
  // and the item is invisible to notifiers until its slot is set.
  VunoEventLoopItem *item = static_cast<VunoEventLoopItem *>(memmgr_malloc(sizeof(VunoEventLoopItem)));
  new (item) VunoEventLoopItem{loop, event, object, contract, callback, context, {}};
  VunoEventLoopItem **slot = slot_of(contract->get_link(object), event);

  bool notify = false;
  {
    Critical critical;
    vuno_check(*slot == nullptr);
    *slot = item;
    notify = !is_edge(item) && level_of(item);
    if (notify) vuno_event_loop_item_notify(item);
  }
  loop->tree.set(object, item);
}

// Takes the first waiting item and serves it (one per wake-up).
void serve_one_item(VunoEventLoop *loop) {
  VunoEventLoopItem *item;
  {
    Critical critical;
    item = loop->waiting_list.pop_front();
  }
  if (item == nullptr) return;

  loop->current_item = item;
  VunoEventLoopProcessStatus status = VunoEventLoopProcessStatusComplete;
  if (is_edge(item)) {
    item->callback(item->object, item->callback_context);
  } else if (level_of(item)) {
    item->callback(item->object, item->callback_context);
    // A callback that unsubscribed its object may also have freed it: the
    // cleared owner says so, and then the object must not be asked again.
    if (item->owner != nullptr && level_of(item)) status = VunoEventLoopProcessStatusIncomplete;
  }
  loop->current_item = nullptr;
  if (item->owner == nullptr) status = VunoEventLoopProcessStatusFreeLater;

  switch (status) {
    case VunoEventLoopProcessStatusComplete:
      break;
    case VunoEventLoopProcessStatusIncomplete: {
      // Back of the list: ready level items take turns.
      Critical critical;
      vuno_event_loop_item_notify(item);
      break;
    }
    case VunoEventLoopProcessStatusFreeLater:
      free_item(item);
      break;
  }

  if (has_waiting(loop)) vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagEvent);
}

void run_pending(VunoEventLoop *loop) {
  while (loop->pending_head != nullptr) {
    VunoEventLoopPendingQueueItem *entry = loop->pending_head;
    entry->callback(entry->context);
    // Calls pended by the callback were appended behind this entry.
    loop->pending_head = entry->next;
    if (loop->pending_head == nullptr) loop->pending_tail = nullptr;
    memmgr_free(entry);
  }
}

void deliver_custom(VunoEventLoop *loop) {
  if (loop->custom.callback == nullptr) return;  // the bits stay stored
  uint32_t events;
  {
    Critical critical;
    events = loop->custom.events;
    loop->custom.events = 0;
  }
  loop->custom.callback(events, loop->custom.context);
}

}  // namespace

void vuno_event_loop_raise(void *thread_id, uint32_t flags) {
  TaskHandle_t task = static_cast<TaskHandle_t>(thread_id);
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    (void)xTaskGenericNotifyFromISR(task, kNotifyIndex, flags, eSetBits, nullptr, &woken);
    portYIELD_FROM_ISR(woken);
  } else {
    (void)xTaskGenericNotify(task, kNotifyIndex, flags, eSetBits, nullptr);
  }
}

void vuno_event_loop_check_owner(const VunoEventLoop *loop) {
  vuno_check(vuno_thread_get_current_id() == loop->thread_id);
}

extern "C" {

void vuno_event_loop_item_notify(VunoEventLoopItem *item) {
  // The caller's critical section covers the append and the wake-up: the
  // owner can neither take the item off the list halfway nor unsubscribe
  // and free it before its thread has been told. Nesting a section of our
  // own here would guard nothing more.
  vuno_assert(item->owner != nullptr);
  if (!item->waiting_hook.linked()) item->owner->waiting_list.push_back(item);
  vuno_event_loop_raise(item->owner->thread_id, VunoEventLoopFlagEvent);
}

VunoEventLoop *vuno_event_loop_alloc(void) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  VunoEventLoop *loop = static_cast<VunoEventLoop *>(memmgr_malloc(sizeof(VunoEventLoop)));
  new (loop) VunoEventLoop{};
  loop->thread_id = vuno_thread_get_current_id();
  loop->state = VunoEventLoopStateStopped;
  (void)xTaskGenericNotifyStateClear(nullptr, kNotifyIndex);
  (void)ulTaskGenericNotifyValueClear(nullptr, kNotifyIndex, 0xFFFFFFFFu);
  // Plain kernel tasks have no VunoThread and so no signal callback.
  VunoThread *thread = vuno_thread_get_current();
  if (thread != nullptr && vuno_thread_get_signal_callback(thread) == nullptr) {
    vuno_thread_set_signal_callback(thread, vuno_event_loop_signal_callback, loop);
  }
  return loop;
}

void vuno_event_loop_free(VunoEventLoop *loop) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  vuno_check(loop->state == VunoEventLoopStateStopped);
  VunoThread *thread = vuno_thread_get_current();
  if (thread != nullptr && vuno_thread_get_signal_callback(thread) == vuno_event_loop_signal_callback) {
    vuno_thread_set_signal_callback(thread, nullptr, nullptr);
  }
  vuno_event_loop_timer_process_requests(loop);
  vuno_check(loop->timer_list.empty());
  {
    Critical critical;
    vuno_check(loop->waiting_list.empty());
  }
  loop->tree.reset();
  while (loop->pending_head != nullptr) {
    VunoEventLoopPendingQueueItem *entry = loop->pending_head;
    loop->pending_head = entry->next;
    memmgr_free(entry);
  }
  uint32_t bits = 0;
  if (xTaskGenericNotifyWait(kNotifyIndex, 0, VunoEventLoopFlagAll, &bits, 0) == pdTRUE && bits != 0) {
    vuno_log_print_format(VunoLogLevelDebug, kTag, "Some events were not processed: 0x%lx",
                          static_cast<unsigned long>(bits));
  }
  loop->~VunoEventLoop();
  memmgr_free(loop);
}

void vuno_event_loop_run(VunoEventLoop *loop) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  loop->state = VunoEventLoopStateRunning;
  // A stop drops the other bits of its wake-up. Work still queued from
  // then is announced again, else an overdue timer whose request is pending
  // would make every wait return at once without the request ever being
  // applied.
  if (!loop->timer_queue.empty()) vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagTimer);
  {
    Critical critical;
    if (!loop->waiting_list.empty()) vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagEvent);
  }
  for (;;) {
    const uint32_t timeout = vuno_event_loop_timer_wait_time(loop);
    uint32_t flags = 0;
    if (xTaskGenericNotifyWait(kNotifyIndex, 0, VunoEventLoopFlagAll, &flags, timeout) == pdTRUE) {
      if ((flags & VunoEventLoopFlagStop) != 0) {
        loop->state = VunoEventLoopStateStopped;
        return;
      }
      if ((flags & VunoEventLoopFlagEvent) != 0) serve_one_item(loop);
      if ((flags & VunoEventLoopFlagTimer) != 0) vuno_event_loop_timer_process_requests(loop);
      if ((flags & VunoEventLoopFlagPending) != 0) run_pending(loop);
      if ((flags & VunoEventLoopFlagCustom) != 0) deliver_custom(loop);
    }
    vuno_event_loop_timer_fire_one(loop);
  }
}

void vuno_event_loop_stop(VunoEventLoop *loop) {
  vuno_check(loop != nullptr);
  vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagStop);
}

void vuno_event_loop_pend_callback(VunoEventLoop *loop, VunoEventLoopPendingCallback callback, void *context) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  vuno_check(callback != nullptr);
  auto *entry = static_cast<VunoEventLoopPendingQueueItem *>(memmgr_malloc(sizeof(VunoEventLoopPendingQueueItem)));
  entry->callback = callback;
  entry->context = context;
  if (loop->pending_tail != nullptr) {
    loop->pending_tail->next = entry;
  } else {
    loop->pending_head = entry;
  }
  loop->pending_tail = entry;
  vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagPending);
}

void vuno_event_loop_set_custom_event_callback(VunoEventLoop *loop, VunoEventLoopCustomCallback callback,
                                               void *context) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  vuno_check(callback != nullptr);
  loop->custom.callback = callback;
  loop->custom.context = context;
  bool waiting;
  {
    Critical critical;
    waiting = loop->custom.events != 0;
  }
  if (waiting) vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagCustom);
}

void vuno_event_loop_set_custom_event(VunoEventLoop *loop, uint32_t events) {
  vuno_check(loop != nullptr);
  {
    Critical critical;
    loop->custom.events |= events;
  }
  vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagCustom);
}

void vuno_event_loop_subscribe_message_queue(VunoEventLoop *loop, VunoMessageQueue *queue, VunoEventLoopEvent event,
                                             VunoEventLoopEventCallback callback, void *context) {
  subscribe(loop, queue, &vuno_message_queue_event_loop_contract, event, callback, context);
}

void vuno_event_loop_subscribe_stream_buffer(VunoEventLoop *loop, VunoStreamBuffer *buffer, VunoEventLoopEvent event,
                                             VunoEventLoopEventCallback callback, void *context) {
  subscribe(loop, buffer, &vuno_stream_buffer_event_loop_contract, event, callback, context);
}

void vuno_event_loop_subscribe_semaphore(VunoEventLoop *loop, VunoSemaphore *semaphore, VunoEventLoopEvent event,
                                         VunoEventLoopEventCallback callback, void *context) {
  subscribe(loop, semaphore, &vuno_semaphore_event_loop_contract, event, callback, context);
}

void vuno_event_loop_unsubscribe(VunoEventLoop *loop, VunoEventLoopObject *object) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  VunoEventLoopItem *item = nullptr;
  vuno_check(loop->tree.erase(object, &item));
  vuno_check(item != nullptr);
  vuno_check(item->owner == loop);
  bool free_now;
  {
    Critical critical;
    VunoEventLoopItem **slot = slot_of(item->contract->get_link(object), item->event);
    vuno_check(*slot == item);
    *slot = nullptr;
    if (item->waiting_hook.linked()) loop->waiting_list.remove(item);
    free_now = item != loop->current_item;
    if (!free_now) item->owner = nullptr;  // released once its callback returns
  }
  if (free_now) free_item(item);
}

bool vuno_event_loop_is_subscribed(VunoEventLoop *loop, VunoEventLoopObject *object) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  return loop->tree.contains(object);
}

bool vuno_event_loop_signal_callback(uint32_t signal, void *arg, void *context) {
  (void)arg;
  vuno_assert(context != nullptr);
  if (signal != VunoSignalExit) return false;
  vuno_event_loop_stop(static_cast<VunoEventLoop *>(context));
  return true;
}

}  // extern "C"
