// VunoEventFlag (see vuno/event_flag.h). Set and clear run inside the
// runtime's critical section so that the kernel call and the link
// notification are one step for any observer.
#include "vuno/event_flag.h"

#include "FreeRTOS.h"
#include "event_groups.h"
#include "cpu.h"
#include "object_layout.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

struct VunoEventFlag {
  StaticEventGroup_t container;
  VunoEventLoopLink event_loop_link;
};

static_assert(offsetof(VunoEventFlag, container) == 0, "the kernel handle is the flag's address");

namespace {

constexpr uint32_t kFlagLimit = 0x1000000u;

EventGroupHandle_t handle(VunoEventFlag *flag) { return reinterpret_cast<EventGroupHandle_t>(flag); }

}  // namespace

extern "C" {

VunoEventFlag *vuno_event_flag_alloc(void) {
  vuno_check(!vuno_cpu_in_exception());
  VunoEventFlag *flag = static_cast<VunoEventFlag *>(memmgr_malloc(sizeof(VunoEventFlag)));
  vuno_check(xEventGroupCreateStatic(&flag->container) == handle(flag));
  return flag;
}

void vuno_event_flag_free(VunoEventFlag *flag) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_check(flag != nullptr);
  vuno_check(vuno_event_loop_link_is_empty(&flag->event_loop_link));
  vEventGroupDelete(handle(flag));
  memmgr_free(flag);
}

uint32_t vuno_event_flag_set(VunoEventFlag *flag, uint32_t flags) {
  vuno_check(flag != nullptr);
  vuno_check(flags < kFlagLimit);
  uint32_t result;
  __VunoCriticalInfo critical = __vuno_critical_enter();
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    if (xEventGroupSetBitsFromISR(handle(flag), flags, &woken) != pdPASS) {
      result = VunoFlagErrorResource;
    } else {
      result = flags;
      VUNO_YIELD_FROM_ISR(woken);
    }
  } else {
    result = xEventGroupSetBits(handle(flag), flags);
  }
  vuno_event_loop_link_notify(&flag->event_loop_link, VunoEventLoopEventIn);
  __vuno_critical_exit(critical);
  return result;
}

uint32_t vuno_event_flag_clear(VunoEventFlag *flag, uint32_t flags) {
  vuno_check(flag != nullptr);
  vuno_check(flags < kFlagLimit);
  uint32_t result;
  __VunoCriticalInfo critical = __vuno_critical_enter();
  if (vuno_cpu_in_exception()) {
    const uint32_t before = xEventGroupGetBitsFromISR(handle(flag));
    if (xEventGroupClearBitsFromISR(handle(flag), flags) != pdPASS) {
      result = VunoFlagErrorResource;
    } else {
      result = before;
      VUNO_YIELD_FROM_ISR(pdTRUE);
    }
  } else {
    result = xEventGroupClearBits(handle(flag), flags);
  }
  vuno_event_loop_link_notify(&flag->event_loop_link, VunoEventLoopEventOut);
  __vuno_critical_exit(critical);
  return result;
}

uint32_t vuno_event_flag_wait(VunoEventFlag *flag, uint32_t flags, uint32_t options, uint32_t timeout) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_check(flag != nullptr);
  vuno_check(flags != 0 && flags < kFlagLimit);
  const bool wait_all = (options & VunoFlagWaitAll) != 0;
  const bool clear = (options & VunoFlagNoClear) == 0;
  const uint32_t bits = xEventGroupWaitBits(handle(flag), flags, clear ? pdTRUE : pdFALSE, wait_all ? pdTRUE : pdFALSE,
                                            timeout);
  const bool satisfied = wait_all ? (bits & flags) == flags : (bits & flags) != 0;
  if (!satisfied) return timeout != 0 ? VunoFlagErrorTimeout : VunoFlagErrorResource;
  vuno_event_loop_link_notify(&flag->event_loop_link, VunoEventLoopEventOut);
  return bits;
}

}  // extern "C"
