// Semaphores and mutexes: queues without item data (queue.h). A binary
// semaphore is a queue of length 1 created empty; a counting semaphore one
// of length max_count; a mutex one of length 1 created free, with a holder
// and priority inheritance. Context rules are the queue calls' own.
#pragma once

#include "queue.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef QueueHandle_t SemaphoreHandle_t;

// Creation on a StaticSemaphore_t the caller supplies. Not interrupt-safe.
#define xSemaphoreCreateBinaryStatic(block) \
  xQueueGenericCreateStatic(1, 0, NULL, (block), queueQUEUE_TYPE_BINARY_SEMAPHORE)
#define xSemaphoreCreateCountingStatic(max_count, initial_count, block) \
  xQueueCreateCountingSemaphoreStatic((max_count), (initial_count), (block))
#define xSemaphoreCreateMutexStatic(block) xQueueCreateMutexStatic(queueQUEUE_TYPE_MUTEX, (block))
#define xSemaphoreCreateRecursiveMutexStatic(block) \
  xQueueCreateMutexStatic(queueQUEUE_TYPE_RECURSIVE_MUTEX, (block))
#define vSemaphoreDelete(sem) vQueueDelete((QueueHandle_t)(sem))

// Take and give from tasks. Thread-safe; not interrupt-safe.
#define xSemaphoreTake(sem, ticks) xQueueSemaphoreTake((sem), (ticks))
#define xSemaphoreGive(sem) xQueueGenericSend((QueueHandle_t)(sem), NULL, 0, queueSEND_TO_BACK)
#define xSemaphoreTakeRecursive(mutex, ticks) xQueueTakeMutexRecursive((mutex), (ticks))
#define xSemaphoreGiveRecursive(mutex) xQueueGiveMutexRecursive((mutex))

// Take and give from interrupts (semaphores only, never waiting).
// Interrupt-safe.
#define xSemaphoreTakeFromISR(sem, woken) xQueueReceiveFromISR((QueueHandle_t)(sem), NULL, (woken))
#define xSemaphoreGiveFromISR(sem, woken) xQueueGiveFromISR((QueueHandle_t)(sem), (woken))

// Holder of a mutex (null when free). The FromISR form is interrupt-safe.
#define xSemaphoreGetMutexHolder(mutex) xQueueGetMutexHolder((mutex))
#define xSemaphoreGetMutexHolderFromISR(mutex) xQueueGetMutexHolderFromISR((mutex))

// The count (takes that would succeed now). The FromISR form is
// interrupt-safe.
#define uxSemaphoreGetCount(sem) uxQueueMessagesWaiting((QueueHandle_t)(sem))
#define uxSemaphoreGetCountFromISR(sem) uxQueueMessagesWaitingFromISR((QueueHandle_t)(sem))

#ifdef __cplusplus
}
#endif
