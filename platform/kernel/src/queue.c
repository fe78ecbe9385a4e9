// Queues, semaphores and mutexes (queue.h, semphr.h).
//
// One control block serves all five queue types. Items are copied by value
// into a ring of `length` slots; the data-less types (semaphores, mutexes)
// have item size 0 and only count. Every operation runs inside the kernel's
// critical section, including the decision to block: a task is placed on
// the event list before the critical section ends, so a give from another
// task or an interrupt cannot slip between the test and the wait (see
// kernel_private.h). The price is that the item copy also runs with
// interrupts masked; items are small (pointers, short records), so the
// masked time stays short and the code stays free of the lock-counting a
// copy outside the critical section would need.
//
// Waiters are kept per direction in priority order, so the highest-priority
// waiter is served first and equal priorities in arrival order.
#include <string.h>

#include "FreeRTOS.h"
#include "kernel_private.h"
#include "queue.h"
#include "task.h"

// "QUEU": marks a live queue control block.
#define QUEUE_CHECK_VALUE 0x51554555u

struct QueueDefinition {
  uint32_t check;
  uint8_t *storage;         // length x item_size bytes; null for data-less types
  UBaseType_t length;
  UBaseType_t item_size;
  UBaseType_t count;        // items (or the semaphore count)
  UBaseType_t read_index;   // slot of the front item
  UBaseType_t write_index;  // slot the next item goes to
  List_t waiting_to_send;
  List_t waiting_to_receive;
  TaskHandle_t mutex_holder;
  UBaseType_t recursive_count;
  uint8_t type;
};
typedef struct QueueDefinition Queue_t;

_Static_assert(sizeof(Queue_t) <= sizeof(StaticQueue_t), "StaticQueue_t is too small for the queue");

static Queue_t *checked(QueueHandle_t queue) {
  configASSERT(queue != NULL);
  configASSERT(queue->check == QUEUE_CHECK_VALUE);
  return queue;
}

static int is_mutex(const Queue_t *q) {
  return q->type == queueQUEUE_TYPE_MUTEX || q->type == queueQUEUE_TYPE_RECURSIVE_MUTEX;
}

// A task must not block while the scheduler is suspended: it could never be
// switched away from.
static void assert_may_block(TickType_t ticks) {
  configASSERT(ticks == 0 || xTaskGetSchedulerState() != taskSCHEDULER_SUSPENDED);
}

// Word-sized items (handles, pointers, counters) are the common case: a
// copy of a constant size is done inline rather than by a library call.
static void copy_item(void *to, const void *from, UBaseType_t size) {
  if (size == sizeof(uint32_t)) {
    memcpy(to, from, sizeof(uint32_t));
  } else {
    memcpy(to, from, size);
  }
}

// Copies `item` into the back slot and counts it. For a mutex this is the
// give: the holder drops it and any inherited priority. Returns pdTRUE when
// that disinheritance calls for a switch.
static BaseType_t copy_in(Queue_t *q, const void *item) {
  BaseType_t yield = pdFALSE;
  if (q->item_size != 0) {
    copy_item(q->storage + q->write_index * q->item_size, item, q->item_size);
    q->write_index = (q->write_index + 1 == q->length) ? 0 : q->write_index + 1;
  } else if (is_mutex(q)) {
    yield = xTaskPriorityDisinherit(q->mutex_holder);
    q->mutex_holder = NULL;
  }
  q->count++;
  return yield;
}

static void copy_out(Queue_t *q, void *buffer) {
  if (q->item_size != 0) {
    copy_item(buffer, q->storage + q->read_index * q->item_size, q->item_size);
    q->read_index = (q->read_index + 1 == q->length) ? 0 : q->read_index + 1;
  }
  q->count--;
}

QueueHandle_t xQueueGenericCreateStatic(UBaseType_t length, UBaseType_t item_size, uint8_t *storage,
                                        StaticQueue_t *queue_block, uint8_t queue_type) {
  configASSERT(length > 0);
  configASSERT(queue_block != NULL);
  configASSERT(!(storage != NULL && item_size == 0));
  configASSERT(!(storage == NULL && item_size != 0));
  configASSERT(queue_type <= queueQUEUE_TYPE_RECURSIVE_MUTEX);
  Queue_t *q = (Queue_t *)queue_block;
  memset(q, 0, sizeof(*q));
  q->storage = storage;
  q->length = length;
  q->item_size = item_size;
  q->type = queue_type;
  vListInitialise(&q->waiting_to_send);
  vListInitialise(&q->waiting_to_receive);
  q->check = QUEUE_CHECK_VALUE;
  return q;
}

QueueHandle_t xQueueCreateMutexStatic(uint8_t queue_type, StaticQueue_t *queue_block) {
  configASSERT(queue_type == queueQUEUE_TYPE_MUTEX || queue_type == queueQUEUE_TYPE_RECURSIVE_MUTEX);
  Queue_t *q = xQueueGenericCreateStatic(1, 0, NULL, queue_block, queue_type);
  q->count = 1;  // free: one take succeeds
  return q;
}

QueueHandle_t xQueueCreateCountingSemaphoreStatic(UBaseType_t max_count, UBaseType_t initial_count,
                                                  StaticQueue_t *queue_block) {
  configASSERT(max_count != 0);
  configASSERT(initial_count <= max_count);
  Queue_t *q = xQueueGenericCreateStatic(max_count, 0, NULL, queue_block, queueQUEUE_TYPE_COUNTING_SEMAPHORE);
  q->count = initial_count;
  return q;
}

void vQueueDelete(QueueHandle_t queue) {
  Queue_t *q = checked(queue);
  taskENTER_CRITICAL();
  q->check = 0;
  taskEXIT_CRITICAL();
}

BaseType_t xQueueGenericReset(QueueHandle_t queue, BaseType_t new_queue) {
  (void)new_queue;
  Queue_t *q = checked(queue);
  configASSERT(!is_mutex(q));
  taskENTER_CRITICAL();
  q->count = 0;
  q->read_index = 0;
  q->write_index = 0;
  if (!listLIST_IS_EMPTY(&q->waiting_to_send) && xTaskRemoveFromEventList(&q->waiting_to_send)) {
    portYIELD_WITHIN_API();
  }
  taskEXIT_CRITICAL();
  return pdPASS;
}

BaseType_t xQueueGenericSend(QueueHandle_t queue, const void *item, TickType_t ticks, BaseType_t position) {
  Queue_t *q = checked(queue);
  configASSERT(position == queueSEND_TO_BACK);
  configASSERT(!(item == NULL && q->item_size != 0));
  assert_may_block(ticks);
  TimeOut_t timeout;
  BaseType_t timeout_set = pdFALSE;
  for (;;) {
    taskENTER_CRITICAL();
    if (q->count < q->length) {
      if (is_mutex(q)) {
        // Only the holder gives a mutex back.
        configASSERT(q->mutex_holder == xTaskGetCurrentTaskHandle());
      }
      BaseType_t yield = copy_in(q, item);
      if (!listLIST_IS_EMPTY(&q->waiting_to_receive) && xTaskRemoveFromEventList(&q->waiting_to_receive)) {
        yield = pdTRUE;
      }
      if (yield) portYIELD_WITHIN_API();
      taskEXIT_CRITICAL();
      return pdPASS;
    }
    if (ticks == 0) {
      taskEXIT_CRITICAL();
      return errQUEUE_FULL;
    }
    if (!timeout_set) {
      vTaskInternalSetTimeOutState(&timeout);
      timeout_set = pdTRUE;
    } else if (xTaskCheckForTimeOut(&timeout, &ticks)) {
      taskEXIT_CRITICAL();
      return errQUEUE_FULL;
    }
    vTaskPlaceOnEventList(&q->waiting_to_send, ticks);
    taskEXIT_CRITICAL();
  }
}

// Send and give from an interrupt share this body: no waiting, and the
// woken flag instead of a yield.
static BaseType_t send_from_isr(Queue_t *q, const void *item, BaseType_t *woken) {
  configASSERT(!is_mutex(q));
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  BaseType_t result = errQUEUE_FULL;
  UBaseType_t saved = portSET_INTERRUPT_MASK_FROM_ISR();
  if (q->count < q->length) {
    (void)copy_in(q, item);
    if (!listLIST_IS_EMPTY(&q->waiting_to_receive) && xTaskRemoveFromEventList(&q->waiting_to_receive) &&
        woken != NULL) {
      *woken = pdTRUE;
    }
    result = pdPASS;
  }
  portCLEAR_INTERRUPT_MASK_FROM_ISR(saved);
  return result;
}

BaseType_t xQueueGenericSendFromISR(QueueHandle_t queue, const void *item, BaseType_t *woken,
                                    BaseType_t position) {
  Queue_t *q = checked(queue);
  configASSERT(position == queueSEND_TO_BACK);
  configASSERT(!(item == NULL && q->item_size != 0));
  return send_from_isr(q, item, woken);
}

BaseType_t xQueueGiveFromISR(QueueHandle_t queue, BaseType_t *woken) {
  Queue_t *q = checked(queue);
  configASSERT(q->item_size == 0);
  return send_from_isr(q, NULL, woken);
}

// Receive and semaphore take share this body; `buffer` is null for the
// data-less types.
static BaseType_t receive(Queue_t *q, void *buffer, TickType_t ticks) {
  assert_may_block(ticks);
  TimeOut_t timeout;
  BaseType_t timeout_set = pdFALSE;
  BaseType_t inherited = pdFALSE;
  for (;;) {
    taskENTER_CRITICAL();
    if (q->count > 0) {
      copy_out(q, buffer);
      if (is_mutex(q)) q->mutex_holder = pvTaskIncrementMutexHeldCount();
      if (!listLIST_IS_EMPTY(&q->waiting_to_send) && xTaskRemoveFromEventList(&q->waiting_to_send)) {
        portYIELD_WITHIN_API();
      }
      taskEXIT_CRITICAL();
      return pdPASS;
    }
    if (ticks == 0) {
      taskEXIT_CRITICAL();
      return errQUEUE_EMPTY;
    }
    if (!timeout_set) {
      vTaskInternalSetTimeOutState(&timeout);
      timeout_set = pdTRUE;
    } else if (xTaskCheckForTimeOut(&timeout, &ticks)) {
      if (inherited) {
        // The holder keeps only the priority the remaining waiters lend it.
        vTaskPriorityDisinheritAfterTimeout(q->mutex_holder,
                                            uxTaskGetHighestPriorityOfEventList(&q->waiting_to_receive));
      }
      taskEXIT_CRITICAL();
      return errQUEUE_EMPTY;
    }
    if (is_mutex(q) && xTaskPriorityInherit(q->mutex_holder)) inherited = pdTRUE;
    vTaskPlaceOnEventList(&q->waiting_to_receive, ticks);
    taskEXIT_CRITICAL();
  }
}

BaseType_t xQueueReceive(QueueHandle_t queue, void *buffer, TickType_t ticks) {
  Queue_t *q = checked(queue);
  configASSERT(!(buffer == NULL && q->item_size != 0));
  configASSERT(!is_mutex(q));
  return receive(q, buffer, ticks);
}

BaseType_t xQueueSemaphoreTake(QueueHandle_t queue, TickType_t ticks) {
  Queue_t *q = checked(queue);
  configASSERT(q->item_size == 0);
  return receive(q, NULL, ticks);
}

BaseType_t xQueueReceiveFromISR(QueueHandle_t queue, void *buffer, BaseType_t *woken) {
  Queue_t *q = checked(queue);
  configASSERT(!(buffer == NULL && q->item_size != 0));
  configASSERT(!is_mutex(q));
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  BaseType_t result = errQUEUE_EMPTY;
  UBaseType_t saved = portSET_INTERRUPT_MASK_FROM_ISR();
  if (q->count > 0) {
    copy_out(q, buffer);
    if (!listLIST_IS_EMPTY(&q->waiting_to_send) && xTaskRemoveFromEventList(&q->waiting_to_send) &&
        woken != NULL) {
      *woken = pdTRUE;
    }
    result = pdPASS;
  }
  portCLEAR_INTERRUPT_MASK_FROM_ISR(saved);
  return result;
}

// The count is one aligned word, read in one access, and the length never
// changes: a critical section around the read would return the same
// snapshot, which may be out of date as soon as it is returned either way.
UBaseType_t uxQueueMessagesWaiting(QueueHandle_t queue) { return checked(queue)->count; }

UBaseType_t uxQueueMessagesWaitingFromISR(QueueHandle_t queue) { return checked(queue)->count; }

UBaseType_t uxQueueSpacesAvailable(QueueHandle_t queue) {
  Queue_t *q = checked(queue);
  return q->length - q->count;
}

UBaseType_t uxQueueGetQueueLength(QueueHandle_t queue) { return checked(queue)->length; }

UBaseType_t uxQueueGetQueueItemSize(QueueHandle_t queue) { return checked(queue)->item_size; }

uint8_t ucQueueGetQueueType(QueueHandle_t queue) { return checked(queue)->type; }

// The holder is one aligned word and the type never changes: as for the
// counts, a critical section would return the same snapshot.
TaskHandle_t xQueueGetMutexHolder(QueueHandle_t mutex) {
  Queue_t *q = checked(mutex);
  return is_mutex(q) ? q->mutex_holder : NULL;
}

TaskHandle_t xQueueGetMutexHolderFromISR(QueueHandle_t mutex) {
  Queue_t *q = checked(mutex);
  return is_mutex(q) ? q->mutex_holder : NULL;
}

// Only the holder can see itself as the holder, so these read it without a
// critical section.
BaseType_t xQueueTakeMutexRecursive(QueueHandle_t mutex, TickType_t ticks) {
  Queue_t *q = checked(mutex);
  configASSERT(q->type == queueQUEUE_TYPE_RECURSIVE_MUTEX);
  if (q->mutex_holder == xTaskGetCurrentTaskHandle()) {
    q->recursive_count++;
    return pdPASS;
  }
  BaseType_t result = receive(q, NULL, ticks);
  if (result == pdPASS) q->recursive_count++;
  return result;
}

BaseType_t xQueueGiveMutexRecursive(QueueHandle_t mutex) {
  Queue_t *q = checked(mutex);
  configASSERT(q->type == queueQUEUE_TYPE_RECURSIVE_MUTEX);
  if (q->mutex_holder != xTaskGetCurrentTaskHandle()) return pdFAIL;
  if (--q->recursive_count == 0) (void)xQueueGenericSend(q, NULL, 0, queueSEND_TO_BACK);
  return pdPASS;
}
