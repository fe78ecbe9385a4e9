// VunoTimer (see vuno/timer.h): the kernel's static timer block first, so
// the kernel handle is the object's address.
//
// Flush pends a function on the service task behind every queued command
// and waits for it on an event group that lives on the caller's stack. The
// function sets the bit with the scheduler suspended: the waiter, which may
// have the higher priority, can run only once the set call has finished
// with the group, so deleting the group on return is safe.
#include "vuno/timer.h"

#include "FreeRTOS.h"
#include "event_groups.h"
#include "timers.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

struct VunoTimer {
  StaticTimer_t container;
  VunoTimerCallback cb_func;
  void *cb_context;
};

static_assert(offsetof(VunoTimer, container) == 0, "the kernel handle is the timer's address");

namespace {

TimerHandle_t handle(VunoTimer *timer) { return reinterpret_cast<TimerHandle_t>(timer); }

void check_context() { vuno_check(!vuno_kernel_is_irq_or_masked()); }

void vuno_timer_callback(TimerHandle_t kernel_timer) {
  VunoTimer *timer = static_cast<VunoTimer *>(pvTimerGetTimerID(kernel_timer));
  vuno_check(timer != nullptr);
  timer->cb_func(timer->cb_context);
}

void vuno_timer_flush_epilogue(void *group, uint32_t) {
  vuno_assert(group != nullptr);
  vTaskSuspendAll();
  (void)xEventGroupSetBits(static_cast<EventGroupHandle_t>(group), 1);
  (void)xTaskResumeAll();
}

}  // namespace

extern "C" {

VunoTimer *vuno_timer_alloc(VunoTimerCallback func, VunoTimerType type, void *context) {
  check_context();
  vuno_check(func != nullptr);
  VunoTimer *timer = static_cast<VunoTimer *>(memmgr_malloc(sizeof(VunoTimer)));
  timer->cb_func = func;
  timer->cb_context = context;
  TimerHandle_t created = xTimerCreateStatic(nullptr, 0xFFFFFFFFu, type != VunoTimerTypeOnce ? pdTRUE : pdFALSE, timer,
                                             vuno_timer_callback, &timer->container);
  vuno_check(created == handle(timer));
  return timer;
}

VunoStatus vuno_timer_start(VunoTimer *timer, uint32_t ticks) {
  check_context();
  vuno_check(timer != nullptr);
  vuno_check(ticks != 0xFFFFFFFFu);
  if (xTimerChangePeriod(handle(timer), ticks, portMAX_DELAY) != pdPASS) return VunoStatusErrorResource;
  return VunoStatusOk;
}

VunoStatus vuno_timer_stop(VunoTimer *timer) {
  check_context();
  vuno_check(timer != nullptr);
  vuno_check(xTimerStop(handle(timer), portMAX_DELAY) == pdPASS);
  return VunoStatusOk;
}

void vuno_timer_free(VunoTimer *timer) {
  check_context();
  vuno_check(timer != nullptr);
  vuno_check(xTimerDelete(handle(timer), portMAX_DELAY) == pdPASS);
  vuno_timer_flush();
  memmgr_free(timer);
}

void vuno_timer_flush(void) {
  check_context();
  StaticEventGroup_t block = {};
  EventGroupHandle_t group = xEventGroupCreateStatic(&block);
  vuno_check(xTimerPendFunctionCall(vuno_timer_flush_epilogue, group, 0, portMAX_DELAY) == pdPASS);
  vuno_check(xEventGroupWaitBits(group, 1, pdFALSE, pdTRUE, portMAX_DELAY) == 1);
  vEventGroupDelete(group);
}

}  // extern "C"
