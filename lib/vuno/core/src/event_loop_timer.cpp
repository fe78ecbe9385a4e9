// VunoEventLoopTimer (see vuno/event_loop_timer.h).
//
// Timers belong to the owner thread alone, so no lock guards them: requests
// are queued on the loop and applied on its next pass, which is also what
// lets a callback start, stop or free any timer of its loop, its own
// included. The active list is kept ordered by remaining time; since every
// remaining time shrinks at the same rate the order stays right, and the
// front timer alone decides the wait time and the next expiry.
#include "vuno/event_loop_timer.h"

#include <new>

#include "FreeRTOS.h"
#include "task.h"
#include "event_loop_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/status.h"

namespace {

uint32_t now() { return xTaskGetTickCount(); }

uint32_t remaining(const VunoEventLoopTimer *timer, uint32_t time) {
  const uint32_t elapsed = time - timer->start_time;
  return elapsed < timer->interval ? timer->interval - elapsed : 0;
}

// In front of the first timer with more time left: timers due together
// keep their insertion order. The list is sorted, so this is the place
// after the last timer whose remaining time is less or equal. One reading
// of the tick serves the whole walk, so the comparison is consistent
// without a critical section.
void insert_active(VunoEventLoop *loop, VunoEventLoopTimer *timer) {
  const uint32_t time = now();
  const uint32_t mine = remaining(timer, time);
  for (VunoEventLoopTimer *t : loop->timer_list) {
    if (remaining(t, time) > mine) {
      loop->timer_list.insert_before(t, timer);
      return;
    }
  }
  loop->timer_list.push_back(timer);
}

void check_timer(const VunoEventLoopTimer *timer) {
  vuno_check(timer != nullptr);
  vuno_check(timer->owner != nullptr);
  vuno_event_loop_check_owner(timer->owner);
}

void make_request(VunoEventLoopTimer *timer, VunoEventLoopTimerRequest request) {
  VunoEventLoop *loop = timer->owner;
  if (timer->request != VunoEventLoopTimerRequestNone) {
    vuno_check(timer->request != VunoEventLoopTimerRequestFree);
    loop->timer_queue.remove(timer);
  }
  timer->request = static_cast<uint8_t>(request);
  loop->timer_queue.push_back(timer);
  vuno_event_loop_raise(loop->thread_id, VunoEventLoopFlagTimer);
}

}  // namespace

uint32_t vuno_event_loop_timer_wait_time(VunoEventLoop *loop) {
  VunoEventLoopTimer *front = loop->timer_list.front();
  return front == nullptr ? VunoWaitForever : remaining(front, now());
}

void vuno_event_loop_timer_process_requests(VunoEventLoop *loop) {
  while (VunoEventLoopTimer *timer = loop->timer_queue.pop_front()) {
    if (timer->active) loop->timer_list.remove(timer);
    switch (timer->request) {
      case VunoEventLoopTimerRequestStart:
        timer->active = true;
        timer->interval = timer->next_interval;
        timer->start_time = now();
        timer->request = VunoEventLoopTimerRequestNone;
        insert_active(loop, timer);
        break;
      case VunoEventLoopTimerRequestStop:
        timer->active = false;
        timer->request = VunoEventLoopTimerRequestNone;
        break;
      case VunoEventLoopTimerRequestFree:
        memmgr_free(timer);
        break;
      default:
        vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
    }
  }
}

void vuno_event_loop_timer_fire_one(VunoEventLoop *loop) {
  VunoEventLoopTimer *timer = loop->timer_list.front();
  if (timer == nullptr) return;
  const uint32_t time = now();
  const uint32_t elapsed = time - timer->start_time;
  if (elapsed < timer->interval) return;
  // A pending stop or free wins over the expiry; it is applied next pass.
  if (timer->request == VunoEventLoopTimerRequestStop || timer->request == VunoEventLoopTimerRequestFree) return;
  loop->timer_list.remove(timer);
  if (timer->periodic) {
    // The start of the period that contains now: periods missed while the
    // loop was held up are skipped and the phase is kept.
    timer->start_time += timer->interval * (elapsed / timer->interval);
    insert_active(loop, timer);
  } else {
    timer->active = false;
  }
  timer->callback(timer->context);
}

extern "C" {

VunoEventLoopTimer *vuno_event_loop_timer_alloc(VunoEventLoop *loop, VunoEventLoopTimerCallback callback,
                                                VunoEventLoopTimerType type, void *context) {
  vuno_check(loop != nullptr);
  vuno_event_loop_check_owner(loop);
  vuno_check(callback != nullptr);
  vuno_check(type == VunoEventLoopTimerTypeOnce || type == VunoEventLoopTimerTypePeriodic);
  auto *timer = static_cast<VunoEventLoopTimer *>(memmgr_malloc(sizeof(VunoEventLoopTimer)));
  new (timer) VunoEventLoopTimer{};
  timer->owner = loop;
  timer->callback = callback;
  timer->context = context;
  timer->periodic = type == VunoEventLoopTimerTypePeriodic;
  return timer;
}

void vuno_event_loop_timer_start(VunoEventLoopTimer *timer, uint32_t interval) {
  check_timer(timer);
  // A zero period would divide by zero when the timer is re-armed.
  vuno_check(!timer->periodic || interval != 0);
  make_request(timer, VunoEventLoopTimerRequestStart);
  timer->next_interval = interval;
}

void vuno_event_loop_timer_stop(VunoEventLoopTimer *timer) {
  check_timer(timer);
  make_request(timer, VunoEventLoopTimerRequestStop);
}

void vuno_event_loop_timer_free(VunoEventLoopTimer *timer) {
  check_timer(timer);
  make_request(timer, VunoEventLoopTimerRequestFree);
}

bool vuno_event_loop_timer_is_running(VunoEventLoopTimer *timer) {
  vuno_check(timer != nullptr);
  return timer->active;
}

}  // extern "C"
