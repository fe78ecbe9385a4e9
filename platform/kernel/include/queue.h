// Queues: fixed-size items copied in and out of caller-supplied storage, in
// first-in first-out order. Semaphores and mutexes (semphr.h) are queues
// whose items have no data.
//
// Every queue lives in a StaticQueue_t the caller supplies; the handle is
// that block's address. The block carries a check value, so a call on a
// deleted queue or on a pointer that is no queue fails a kernel assertion.
//
// Context rules: calls without a FromISR suffix are for tasks; FromISR calls
// are for interrupts at or below configMAX_SYSCALL_INTERRUPT_PRIORITY in
// urgency. Blocking calls (a non-zero time-out) must not be made while the
// scheduler is suspended: that is a kernel assertion.
#pragma once

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

struct QueueDefinition;
typedef struct QueueDefinition *QueueHandle_t;

// Where a send puts the item. Only the back is offered.
#define queueSEND_TO_BACK ((BaseType_t)0)

// What a queue is used as, stored at creation and read back by
// ucQueueGetQueueType.
#define queueQUEUE_TYPE_BASE ((uint8_t)0U)
#define queueQUEUE_TYPE_MUTEX ((uint8_t)1U)
#define queueQUEUE_TYPE_COUNTING_SEMAPHORE ((uint8_t)2U)
#define queueQUEUE_TYPE_BINARY_SEMAPHORE ((uint8_t)3U)
#define queueQUEUE_TYPE_RECURSIVE_MUTEX ((uint8_t)4U)

// --- Creation and deletion -------------------------------------------------

// Creates an empty queue of `length` items of `item_size` bytes in
// `queue_block`, with `storage` of length x item_size bytes (null, and
// item_size 0, for the data-less semaphore types). Asserts on a zero length,
// a null block, or storage that does not match the item size. Returns the
// handle (the block's address).
// Not interrupt-safe; allowed before the scheduler starts.
QueueHandle_t xQueueGenericCreateStatic(UBaseType_t length, UBaseType_t item_size, uint8_t *storage,
                                        StaticQueue_t *queue_block, uint8_t queue_type);
#define xQueueCreateStatic(length, item_size, storage, block) \
  xQueueGenericCreateStatic((length), (item_size), (storage), (block), queueQUEUE_TYPE_BASE)

// Invalidates the queue; its block may be reused when the call returns.
// Tasks still blocked on it are the caller's error. Not interrupt-safe.
void vQueueDelete(QueueHandle_t queue);

// Empties the queue and wakes one task waiting to send (it finds room).
// Tasks waiting to receive keep waiting. `new_queue` is accepted for the
// documented signature; both forms behave the same on an existing queue.
// Returns pdPASS. Thread-safe; not interrupt-safe.
BaseType_t xQueueGenericReset(QueueHandle_t queue, BaseType_t new_queue);
#define xQueueReset(queue) xQueueGenericReset((queue), pdFALSE)

// --- Sending and receiving ---------------------------------------------------

// Copies one item to the back, waiting up to `ticks` for room (portMAX_DELAY:
// without limit). `position` must be queueSEND_TO_BACK. For a mutex this is
// the give: the caller must hold it (kernel assertion otherwise), and giving
// a mutex nobody holds fails. Returns pdPASS, or errQUEUE_FULL when no room
// came in time. Thread-safe; not interrupt-safe.
BaseType_t xQueueGenericSend(QueueHandle_t queue, const void *item, TickType_t ticks, BaseType_t position);
#define xQueueSendToBack(queue, item, ticks) xQueueGenericSend((queue), (item), (ticks), queueSEND_TO_BACK)
#define xQueueSend(queue, item, ticks) xQueueGenericSend((queue), (item), (ticks), queueSEND_TO_BACK)

// Interrupt form of the send, never waiting. *woken (optional) becomes
// pdTRUE when a task of higher priority than the interrupted one was woken:
// request a context switch at the interrupt's exit. Returns pdPASS or
// errQUEUE_FULL. Not for mutexes. Interrupt-safe.
BaseType_t xQueueGenericSendFromISR(QueueHandle_t queue, const void *item, BaseType_t *woken,
                                    BaseType_t position);
#define xQueueSendToBackFromISR(queue, item, woken) \
  xQueueGenericSendFromISR((queue), (item), (woken), queueSEND_TO_BACK)
#define xQueueSendFromISR(queue, item, woken) xQueueGenericSendFromISR((queue), (item), (woken), queueSEND_TO_BACK)

// The give of a semaphore from an interrupt (no data). Returns pdPASS, or
// errQUEUE_FULL when the count is at its maximum. Not for mutexes.
// Interrupt-safe.
BaseType_t xQueueGiveFromISR(QueueHandle_t queue, BaseType_t *woken);

// Copies the front item out and removes it, waiting up to `ticks` for one.
// Returns pdPASS or errQUEUE_EMPTY. Thread-safe; not interrupt-safe.
BaseType_t xQueueReceive(QueueHandle_t queue, void *buffer, TickType_t ticks);

// Interrupt form of the receive (buffer may be null only for the data-less
// types: the take of a semaphore). Not for mutexes. Interrupt-safe.
BaseType_t xQueueReceiveFromISR(QueueHandle_t queue, void *buffer, BaseType_t *woken);

// The take of a semaphore or mutex, waiting up to `ticks`. Taking a mutex
// records the caller as its holder; while the caller waits for a held
// mutex, the holder inherits the caller's priority (and gives it back when
// the wait times out). Returns pdPASS or pdFAIL. Thread-safe; not
// interrupt-safe.
BaseType_t xQueueSemaphoreTake(QueueHandle_t queue, TickType_t ticks);

// --- Counts and read-back ----------------------------------------------------

// Items waiting. Thread-safe; not interrupt-safe (use the FromISR form).
UBaseType_t uxQueueMessagesWaiting(QueueHandle_t queue);
// Items waiting, without a critical section (one word). Thread-safe and
// interrupt-safe.
UBaseType_t uxQueueMessagesWaitingFromISR(QueueHandle_t queue);
// Free slots. Thread-safe; not interrupt-safe. In an interrupt, compute the
// length minus the FromISR count with interrupts masked.
UBaseType_t uxQueueSpacesAvailable(QueueHandle_t queue);
// The length and item size given at creation. Thread-safe and
// interrupt-safe (fixed for the queue's life).
UBaseType_t uxQueueGetQueueLength(QueueHandle_t queue);
UBaseType_t uxQueueGetQueueItemSize(QueueHandle_t queue);
// The queueQUEUE_TYPE_ the queue was created as. Thread-safe and
// interrupt-safe.
uint8_t ucQueueGetQueueType(QueueHandle_t queue);

// --- Semaphores and mutexes (use the semphr.h macros) --------------------

// A mutex (queueQUEUE_TYPE_MUTEX or queueQUEUE_TYPE_RECURSIVE_MUTEX),
// created free. Not interrupt-safe.
QueueHandle_t xQueueCreateMutexStatic(uint8_t queue_type, StaticQueue_t *queue_block);
// A counting semaphore; asserts max_count 0 or initial_count above it.
// Not interrupt-safe.
QueueHandle_t xQueueCreateCountingSemaphoreStatic(UBaseType_t max_count, UBaseType_t initial_count,
                                                  StaticQueue_t *queue_block);
// The task holding the mutex, or null (also null for a queue that is no
// mutex). Thread-safe; the FromISR form is interrupt-safe.
TaskHandle_t xQueueGetMutexHolder(QueueHandle_t mutex);
TaskHandle_t xQueueGetMutexHolderFromISR(QueueHandle_t mutex);
// Recursive mutex take and give: the holder may take it again and must give
// it as often as it took it. The give fails (pdFAIL) for a task that does
// not hold it. Thread-safe; not interrupt-safe.
BaseType_t xQueueTakeMutexRecursive(QueueHandle_t mutex, TickType_t ticks);
BaseType_t xQueueGiveMutexRecursive(QueueHandle_t mutex);

#ifdef __cplusplus
}
#endif
