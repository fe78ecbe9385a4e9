// VunoSemaphore (see vuno/semaphore.h).
#include "vuno/semaphore.h"

#include "FreeRTOS.h"
#include "queue.h"
#include "semphr.h"
#include "cpu.h"
#include "object_layout.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

struct VunoSemaphore {
  StaticSemaphore_t container;
  VunoEventLoopLink event_loop_link;
};

static_assert(offsetof(VunoSemaphore, container) == 0, "the kernel handle is the semaphore's address");

namespace {

QueueHandle_t handle(VunoSemaphore *semaphore) { return reinterpret_cast<QueueHandle_t>(semaphore); }

VunoEventLoopLink *get_link(void *object) {
  vuno_assert(object != nullptr);
  return &static_cast<VunoSemaphore *>(object)->event_loop_link;
}

bool get_level(void *object, VunoEventLoopEvent event) {
  VunoSemaphore *semaphore = static_cast<VunoSemaphore *>(object);
  if (event == VunoEventLoopEventIn) return vuno_semaphore_get_count(semaphore) > 0;
  if (event == VunoEventLoopEventOut) return vuno_semaphore_get_space(semaphore) > 0;
  vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
}

}  // namespace

extern "C" {

const VunoEventLoopContract vuno_semaphore_event_loop_contract = {get_link, get_level};

VunoSemaphore *vuno_semaphore_alloc(uint32_t max_count, uint32_t initial_count) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_check(max_count > 0 && initial_count <= max_count);
  VunoSemaphore *semaphore = static_cast<VunoSemaphore *>(memmgr_malloc(sizeof(VunoSemaphore)));
  QueueHandle_t created;
  if (max_count == 1) {
    created = xQueueGenericCreateStatic(1, 0, nullptr, &semaphore->container, queueQUEUE_TYPE_BINARY_SEMAPHORE);
    vuno_check(created == handle(semaphore));
    if (initial_count == 1) vuno_check(xQueueGenericSend(created, nullptr, 0, queueSEND_TO_BACK) == pdTRUE);
  } else {
    created = xQueueCreateCountingSemaphoreStatic(max_count, initial_count, &semaphore->container);
    vuno_check(created == handle(semaphore));
  }
  return semaphore;
}

void vuno_semaphore_free(VunoSemaphore *semaphore) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_check(semaphore != nullptr);
  vuno_check(vuno_event_loop_link_is_empty(&semaphore->event_loop_link));
  vQueueDelete(handle(semaphore));
  memmgr_free(semaphore);
}

VunoStatus vuno_semaphore_acquire(VunoSemaphore *semaphore, uint32_t timeout) {
  vuno_check(semaphore != nullptr);
  if (vuno_cpu_in_exception()) {
    if (timeout != 0) return VunoStatusErrorParameter;
    BaseType_t woken = pdFALSE;
    if (xQueueReceiveFromISR(handle(semaphore), nullptr, &woken) != pdTRUE) return VunoStatusErrorResource;
    VUNO_YIELD_FROM_ISR(woken);
  } else if (xQueueSemaphoreTake(handle(semaphore), timeout) != pdTRUE) {
    return timeout != 0 ? VunoStatusErrorTimeout : VunoStatusErrorResource;
  }
  vuno_event_loop_link_notify(&semaphore->event_loop_link, VunoEventLoopEventOut);
  return VunoStatusOk;
}

VunoStatus vuno_semaphore_release(VunoSemaphore *semaphore) {
  vuno_check(semaphore != nullptr);
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    if (xQueueGiveFromISR(handle(semaphore), &woken) != pdTRUE) return VunoStatusErrorResource;
    VUNO_YIELD_FROM_ISR(woken);
  } else if (xQueueGenericSend(handle(semaphore), nullptr, 0, queueSEND_TO_BACK) != pdTRUE) {
    return VunoStatusErrorResource;
  }
  vuno_event_loop_link_notify(&semaphore->event_loop_link, VunoEventLoopEventIn);
  return VunoStatusOk;
}

uint32_t vuno_semaphore_get_count(VunoSemaphore *semaphore) {
  vuno_check(semaphore != nullptr);
  return vuno_cpu_in_exception() ? uxQueueMessagesWaitingFromISR(handle(semaphore))
                                 : uxQueueMessagesWaiting(handle(semaphore));
}

uint32_t vuno_semaphore_get_space(VunoSemaphore *semaphore) {
  vuno_assert(semaphore != nullptr);
  if (vuno_kernel_is_irq_or_masked()) {
    const uint32_t saved = vuno_cpu_get_basepri();
    vuno_cpu_set_basepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    const uint32_t space = uxQueueGetQueueLength(handle(semaphore)) - uxQueueMessagesWaitingFromISR(handle(semaphore));
    vuno_cpu_set_basepri(saved);
    return space;
  }
  return uxQueueSpacesAvailable(handle(semaphore));
}

}  // extern "C"
