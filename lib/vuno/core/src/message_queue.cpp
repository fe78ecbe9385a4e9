// VunoMessageQueue (see vuno/message_queue.h): the record, the kernel's
// control block first, and the message storage inline at its end, all one
// heap block.
#include "vuno/message_queue.h"

#include "FreeRTOS.h"
#include "queue.h"
#include "cpu.h"
#include "object_layout.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

struct VunoMessageQueue {
  StaticQueue_t container;
  VunoEventLoopLink event_loop_link;
  uint8_t buffer[];
};

static_assert(offsetof(VunoMessageQueue, container) == 0, "the kernel handle is the queue's address");

namespace {

QueueHandle_t handle(VunoMessageQueue *queue) { return reinterpret_cast<QueueHandle_t>(queue); }

VunoEventLoopLink *get_link(void *object) {
  vuno_assert(object != nullptr);
  return &static_cast<VunoMessageQueue *>(object)->event_loop_link;
}

bool get_level(void *object, VunoEventLoopEvent event) {
  VunoMessageQueue *queue = static_cast<VunoMessageQueue *>(object);
  // The loop asks twice per item it serves; the count is read as in
  // vuno_message_queue_get_count (a subscribed queue is never null).
  if (event == VunoEventLoopEventIn) return uxQueueMessagesWaitingFromISR(handle(queue)) > 0;
  if (event == VunoEventLoopEventOut) return vuno_message_queue_get_space(queue) > 0;
  vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
}

// A put in an interrupt (or masked) to a queue that a loop watches for In:
// the copy and the loop's notify under one critical section, inside which
// the kernel's own interrupt mask nests without changing BASEPRI, instead
// of the kernel's section and then the notify's, so BASEPRI is raised and
// lowered once per put instead of twice. No thread runs meanwhile, so the
// watching item seen before the copy is the one a notify after it would
// find. A task the copy readied is now switched to by a request pended
// after the loop's wake-up rather than before it; neither is taken before
// the interrupt returns or the mask is lifted, so nothing can tell.
VunoStatus put_from_isr_to_watched(VunoMessageQueue *queue, const void *msg) {
  BaseType_t woken = pdFALSE;
  const __VunoCriticalInfo critical = __vuno_critical_enter();
  const bool sent = xQueueGenericSendFromISR(handle(queue), msg, &woken, queueSEND_TO_BACK) == pdTRUE;
  VunoEventLoopItem *item = queue->event_loop_link.item_in;
  if (sent && item != nullptr) vuno_event_loop_item_notify(item);
  __vuno_critical_exit(critical);
  if (!sent) return VunoStatusErrorResource;
  VUNO_YIELD_FROM_ISR(woken);
  return VunoStatusOk;
}

}  // namespace

extern "C" {

const VunoEventLoopContract vuno_message_queue_event_loop_contract = {get_link, get_level};

VunoMessageQueue *vuno_message_queue_alloc(uint32_t msg_count, uint32_t msg_size) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vuno_check(msg_count != 0 && msg_size != 0);
  uint32_t storage = 0;
  vuno_check(!__builtin_mul_overflow(msg_count, msg_size, &storage));
  VunoMessageQueue *queue = static_cast<VunoMessageQueue *>(memmgr_malloc(sizeof(VunoMessageQueue) + storage));
  QueueHandle_t created =
      xQueueGenericCreateStatic(msg_count, msg_size, queue->buffer, &queue->container, queueQUEUE_TYPE_BASE);
  vuno_check(created == handle(queue));
  return queue;
}

void vuno_message_queue_free(VunoMessageQueue *queue) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vuno_check(queue != nullptr);
  vuno_check(vuno_event_loop_link_is_empty(&queue->event_loop_link));
  vQueueDelete(handle(queue));
  memmgr_free(queue);
}

VunoStatus vuno_message_queue_put(VunoMessageQueue *queue, const void *msg, uint32_t timeout) {
  vuno_check(queue != nullptr);
  if (vuno_kernel_is_irq_or_masked()) {
    if (msg == nullptr || timeout != 0) return VunoStatusErrorParameter;
    if (queue->event_loop_link.item_in != nullptr) return put_from_isr_to_watched(queue, msg);
    BaseType_t woken = pdFALSE;
    if (xQueueGenericSendFromISR(handle(queue), msg, &woken, queueSEND_TO_BACK) != pdTRUE) {
      return VunoStatusErrorResource;
    }
    VUNO_YIELD_FROM_ISR(woken);
  } else {
    if (msg == nullptr) return VunoStatusErrorParameter;
    if (xQueueGenericSend(handle(queue), msg, timeout, queueSEND_TO_BACK) != pdTRUE) {
      return timeout != 0 ? VunoStatusErrorTimeout : VunoStatusErrorResource;
    }
  }
  vuno_event_loop_link_notify(&queue->event_loop_link, VunoEventLoopEventIn);
  return VunoStatusOk;
}

VunoStatus vuno_message_queue_get(VunoMessageQueue *queue, void *msg_out, uint32_t timeout) {
  vuno_check(queue != nullptr);
  if (vuno_kernel_is_irq_or_masked()) {
    if (msg_out == nullptr || timeout != 0) return VunoStatusErrorParameter;
    BaseType_t woken = pdFALSE;
    if (xQueueReceiveFromISR(handle(queue), msg_out, &woken) != pdTRUE) return VunoStatusErrorResource;
    VUNO_YIELD_FROM_ISR(woken);
  } else {
    if (msg_out == nullptr) return VunoStatusErrorParameter;
    if (xQueueReceive(handle(queue), msg_out, timeout) != pdTRUE) {
      return timeout != 0 ? VunoStatusErrorTimeout : VunoStatusErrorResource;
    }
  }
  vuno_event_loop_link_notify(&queue->event_loop_link, VunoEventLoopEventOut);
  return VunoStatusOk;
}

uint32_t vuno_message_queue_get_count(VunoMessageQueue *queue) {
  vuno_check(queue != nullptr);
  // One aligned word that the kernel reads without a critical section, so
  // the interrupt form serves every context and no context check is needed
  // (the event loop asks for it twice per item served).
  return uxQueueMessagesWaitingFromISR(handle(queue));
}

uint32_t vuno_message_queue_get_space(VunoMessageQueue *queue) {
  vuno_check(queue != nullptr);
  if (vuno_kernel_is_irq_or_masked()) {
    const uint32_t saved = vuno_cpu_get_basepri();
    vuno_cpu_set_basepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
    const uint32_t space = uxQueueGetQueueLength(handle(queue)) - uxQueueMessagesWaitingFromISR(handle(queue));
    vuno_cpu_set_basepri(saved);
    return space;
  }
  return uxQueueSpacesAvailable(handle(queue));
}

VunoStatus vuno_message_queue_reset(VunoMessageQueue *queue) {
  vuno_check(queue != nullptr);
  if (vuno_kernel_is_irq_or_masked()) return VunoStatusErrorISR;
  (void)xQueueGenericReset(handle(queue), pdFALSE);
  vuno_event_loop_link_notify(&queue->event_loop_link, VunoEventLoopEventOut);
  return VunoStatusOk;
}

}  // extern "C"
