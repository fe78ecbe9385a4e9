// CMSIS-RTOS2 for the vendor SDKs, over the core runtime.
//
// Every CMSIS object is a core-runtime object: an osMutexId_t is a
// VunoMutex *, an osMessageQueueId_t a VunoMessageQueue *, and so on.
// Status and flag values pass through unchanged because VunoStatus and the
// runtime's flag options and flag errors have CMSIS's numbers. One kernel
// tick is 1 ms, so tick counts are milliseconds.
//
// Attributes are ignored unless a call says otherwise.
//
// Thread and interrupt safety: every call is as safe as the core-runtime
// call it maps to (named on each); calls from interrupts follow that
// primitive's rules.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/event_flag.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/status.h"
#include "vuno/thread.h"
#include "vuno/timer.h"

#ifdef __cplusplus
extern "C" {
#endif

#define osWaitForever 0xFFFFFFFFu

#define osFlagsWaitAny 0x00000000u
#define osFlagsWaitAll 0x00000001u
#define osFlagsNoClear 0x00000002u
#define osFlagsError 0x80000000u
#define osFlagsErrorUnknown 0xFFFFFFFFu
#define osFlagsErrorTimeout 0xFFFFFFFEu
#define osFlagsErrorResource 0xFFFFFFFDu
#define osFlagsErrorParameter 0xFFFFFFFCu
#define osFlagsErrorISR 0xFFFFFFFAu

#define osThreadDetached 0x00000000u
#define osThreadJoinable 0x00000001u

#define osMutexRecursive 0x00000001u
#define osMutexPrioInherit 0x00000002u
#define osMutexRobust 0x00000008u

typedef enum {
  osOK = 0,
  osError = -1,
  osErrorTimeout = -2,
  osErrorResource = -3,
  osErrorParameter = -4,
  osErrorNoMemory = -5,
  osErrorISR = -6,
  osStatusReserved = 0x7FFFFFFF,
} osStatus_t;

typedef enum {
  osKernelInactive = 0,
  osKernelReady = 1,
  osKernelRunning = 2,
  osKernelLocked = 3,
  osKernelSuspended = 4,
  osKernelError = -1,
  osKernelReserved = 0x7FFFFFFF,
} osKernelState_t;

// Our numbering: the value is the core runtime's priority (0 to 31).
typedef enum {
  osPriorityNone = 66,
  osPriorityIdle = 0,
  osPriorityLow = 1,
  osPriorityLow1 = 2,
  osPriorityLow2 = 3,
  osPriorityLow3 = 4,
  osPriorityLow4 = 5,
  osPriorityLow5 = 5,
  osPriorityLow6 = 5,
  osPriorityLow7 = 5,
  osPriorityBelowNormal = 6,
  osPriorityBelowNormal1 = 7,
  osPriorityBelowNormal2 = 8,
  osPriorityBelowNormal3 = 9,
  osPriorityBelowNormal4 = 10,
  osPriorityBelowNormal5 = 10,
  osPriorityBelowNormal6 = 10,
  osPriorityBelowNormal7 = 10,
  osPriorityNormal = 11,
  osPriorityNormal1 = 12,
  osPriorityNormal2 = 13,
  osPriorityNormal3 = 14,
  osPriorityNormal4 = 15,
  osPriorityNormal5 = 15,
  osPriorityNormal6 = 15,
  osPriorityNormal7 = 15,
  osPriorityAboveNormal = 16,
  osPriorityAboveNormal1 = 17,
  osPriorityAboveNormal2 = 18,
  osPriorityAboveNormal3 = 19,
  osPriorityAboveNormal4 = 20,
  osPriorityAboveNormal5 = 20,
  osPriorityAboveNormal6 = 20,
  osPriorityAboveNormal7 = 20,
  osPriorityHigh = 21,
  osPriorityHigh1 = 22,
  osPriorityHigh2 = 23,
  osPriorityHigh3 = 24,
  osPriorityHigh4 = 25,
  osPriorityHigh5 = 25,
  osPriorityHigh6 = 25,
  osPriorityHigh7 = 25,
  osPriorityRealtime = 26,
  osPriorityRealtime1 = 27,
  osPriorityRealtime2 = 28,
  osPriorityRealtime3 = 29,
  osPriorityRealtime4 = 29,
  osPriorityRealtime5 = 29,
  osPriorityRealtime6 = 29,
  osPriorityRealtime7 = 29,
  osPriorityISR = 31,
  osPriorityError = -1,
  osPriorityReserved = 0x7FFFFFFF,
} osPriority_t;

typedef enum {
  osTimerOnce = 0,
  osTimerPeriodic = 1,
} osTimerType_t;

typedef void (*osThreadFunc_t)(void *argument);
typedef void (*osTimerFunc_t)(void *argument);

typedef void *osThreadId_t;
typedef void *osTimerId_t;
typedef void *osEventFlagsId_t;
typedef void *osMutexId_t;
typedef void *osSemaphoreId_t;
typedef void *osMessageQueueId_t;

typedef uint32_t TZ_ModuleId_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;
  void *cb_mem;
  uint32_t cb_size;
  void *stack_mem;
  uint32_t stack_size;  // bytes
  osPriority_t priority;
  TZ_ModuleId_t tz_module;
  uint32_t reserved;
} osThreadAttr_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;
  void *cb_mem;
  uint32_t cb_size;
} osTimerAttr_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;
  void *cb_mem;
  uint32_t cb_size;
} osEventFlagsAttr_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;  // osMutexRecursive is the one bit used
  void *cb_mem;
  uint32_t cb_size;
} osMutexAttr_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;
  void *cb_mem;
  uint32_t cb_size;
} osSemaphoreAttr_t;

typedef struct {
  const char *name;
  uint32_t attr_bits;
  void *cb_mem;
  uint32_t cb_size;
  void *mq_mem;
  uint32_t mq_size;
} osMessageQueueAttr_t;

// ---- Kernel ---------------------------------------------------------------

// Running while the scheduler runs, Locked otherwise (before the start and
// while suspended), so callers that lock the kernel in either state lock it
// before the start too. As vuno_kernel_is_running: thread-safe and
// interrupt-safe.
static inline osKernelState_t osKernelGetState(void) {
  return vuno_kernel_is_running() ? osKernelRunning : osKernelLocked;
}

// As vuno_kernel_lock / vuno_kernel_restore_lock: thread-safe, NOT
// interrupt-safe.
static inline int32_t osKernelLock(void) { return vuno_kernel_lock(); }
static inline int32_t osKernelRestoreLock(int32_t lock) { return vuno_kernel_restore_lock(lock); }

// Thread-safe and interrupt-safe.
static inline uint32_t osKernelGetTickCount(void) { return vuno_get_tick(); }
static inline uint32_t osKernelGetTickFreq(void) { return vuno_kernel_get_tick_frequency(); }

// As vuno_delay_tick: thread-safe, NOT interrupt-safe.
static inline osStatus_t osDelay(uint32_t ticks) {
  vuno_delay_tick(ticks);
  return osOK;
}

// ---- Threads (lib/sl_glue/src/cmsis_thread.cpp) ----------------------------

// Makes and starts a thread running func(argument) with the attribute's
// name, stack size (bytes) and priority; a null attribute, a zero stack size
// and osPriorityNone take the defaults (1024 bytes, the runtime's default
// priority 16). Returns the thread's adapter. Thread-safe; NOT
// interrupt-safe.
osThreadId_t osThreadNew(osThreadFunc_t func, void *argument, const osThreadAttr_t *attr);

// The calling thread's id (not an adapter); the thread calls below accept
// both. Thread-safe and interrupt-safe.
osThreadId_t osThreadGetId(void);

// Suspends the thread (an adapter or a thread id; the calling thread's own
// id suspends the caller). osErrorParameter for null. Thread-safe; NOT
// interrupt-safe.
osStatus_t osThreadSuspend(osThreadId_t thread_id);

// Ends a thread made by osThreadNew, whether it runs, waits, is suspended or
// has already returned, and frees it and its adapter. osErrorParameter for
// null or an id that osThreadNew did not make; the calling thread cannot
// end itself (fatal). Thread-safe; NOT interrupt-safe.
osStatus_t osThreadTerminate(osThreadId_t thread_id);

// As vuno_thread_yield: thread-safe, NOT interrupt-safe (fatal).
static inline osStatus_t osThreadYield(void) {
  vuno_thread_yield();
  return osOK;
}

// ---- Event flags ---------------------------------------------------------

// Alloc, free and wait: thread-safe, NOT interrupt-safe. Set and clear:
// thread-safe and interrupt-safe (see vuno/event_flag.h).
static inline osEventFlagsId_t osEventFlagsNew(const osEventFlagsAttr_t *attr) {
  (void)attr;
  return vuno_event_flag_alloc();
}
static inline uint32_t osEventFlagsSet(osEventFlagsId_t ef_id, uint32_t flags) {
  return vuno_event_flag_set((VunoEventFlag *)ef_id, flags);
}
static inline uint32_t osEventFlagsClear(osEventFlagsId_t ef_id, uint32_t flags) {
  return vuno_event_flag_clear((VunoEventFlag *)ef_id, flags);
}
static inline uint32_t osEventFlagsWait(osEventFlagsId_t ef_id, uint32_t flags, uint32_t options, uint32_t timeout) {
  return vuno_event_flag_wait((VunoEventFlag *)ef_id, flags, options, timeout);
}
static inline osStatus_t osEventFlagsDelete(osEventFlagsId_t ef_id) {
  vuno_event_flag_free((VunoEventFlag *)ef_id);
  return osOK;
}

// ---- Mutexes ---------------------------------------------------------------

// Recursive when attr_bits has osMutexRecursive, else normal. Thread-safe;
// NOT interrupt-safe (alloc and free are fatal in an interrupt; acquire and
// release return osErrorISR there). Get-owner is interrupt-safe.
static inline osMutexId_t osMutexNew(const osMutexAttr_t *attr) {
  const int recursive = attr != NULL && (attr->attr_bits & osMutexRecursive) != 0;
  return vuno_mutex_alloc(recursive ? VunoMutexTypeRecursive : VunoMutexTypeNormal);
}
static inline osStatus_t osMutexAcquire(osMutexId_t mutex_id, uint32_t timeout) {
  return (osStatus_t)vuno_mutex_acquire((VunoMutex *)mutex_id, timeout);
}
static inline osStatus_t osMutexRelease(osMutexId_t mutex_id) {
  return (osStatus_t)vuno_mutex_release((VunoMutex *)mutex_id);
}
static inline osThreadId_t osMutexGetOwner(osMutexId_t mutex_id) {
  return vuno_mutex_get_owner((VunoMutex *)mutex_id);
}
static inline osStatus_t osMutexDelete(osMutexId_t mutex_id) {
  vuno_mutex_free((VunoMutex *)mutex_id);
  return osOK;
}

// ---- Semaphores ------------------------------------------------------------

// New and delete: thread-safe, NOT interrupt-safe. Acquire (time-out 0 in an
// interrupt) and release: thread-safe and interrupt-safe.
static inline osSemaphoreId_t osSemaphoreNew(uint32_t max_count, uint32_t initial_count,
                                             const osSemaphoreAttr_t *attr) {
  (void)attr;
  return vuno_semaphore_alloc(max_count, initial_count);
}
static inline osStatus_t osSemaphoreAcquire(osSemaphoreId_t semaphore_id, uint32_t timeout) {
  return (osStatus_t)vuno_semaphore_acquire((VunoSemaphore *)semaphore_id, timeout);
}
static inline osStatus_t osSemaphoreRelease(osSemaphoreId_t semaphore_id) {
  return (osStatus_t)vuno_semaphore_release((VunoSemaphore *)semaphore_id);
}
static inline osStatus_t osSemaphoreDelete(osSemaphoreId_t semaphore_id) {
  vuno_semaphore_free((VunoSemaphore *)semaphore_id);
  return osOK;
}

// ---- Message queues --------------------------------------------------------

// New and delete: thread-safe, NOT interrupt-safe. Put and get (time-out 0
// in an interrupt): thread-safe and interrupt-safe. Message priorities are
// not kept: put drops it, get leaves the caller's cell as it was.
static inline osMessageQueueId_t osMessageQueueNew(uint32_t msg_count, uint32_t msg_size,
                                                   const osMessageQueueAttr_t *attr) {
  (void)attr;
  return vuno_message_queue_alloc(msg_count, msg_size);
}
static inline osStatus_t osMessageQueuePut(osMessageQueueId_t mq_id, const void *msg_ptr, uint8_t msg_prio,
                                           uint32_t timeout) {
  (void)msg_prio;
  return (osStatus_t)vuno_message_queue_put((VunoMessageQueue *)mq_id, msg_ptr, timeout);
}
static inline osStatus_t osMessageQueueGet(osMessageQueueId_t mq_id, void *msg_ptr, uint8_t *msg_prio,
                                           uint32_t timeout) {
  (void)msg_prio;
  return (osStatus_t)vuno_message_queue_get((VunoMessageQueue *)mq_id, msg_ptr, timeout);
}
static inline osStatus_t osMessageQueueDelete(osMessageQueueId_t mq_id) {
  vuno_message_queue_free((VunoMessageQueue *)mq_id);
  return osOK;
}

// ---- Timers ----------------------------------------------------------------

// Callbacks run in the kernel's timer-service task. Thread-safe; NOT
// interrupt-safe (fatal). Delete must not be called from a timer callback.
static inline osTimerId_t osTimerNew(osTimerFunc_t func, osTimerType_t type, void *argument,
                                     const osTimerAttr_t *attr) {
  (void)attr;
  return vuno_timer_alloc(func, (VunoTimerType)type, argument);
}
static inline osStatus_t osTimerStart(osTimerId_t timer_id, uint32_t ticks) {
  return (osStatus_t)vuno_timer_start((VunoTimer *)timer_id, ticks);
}
static inline osStatus_t osTimerStop(osTimerId_t timer_id) {
  return (osStatus_t)vuno_timer_stop((VunoTimer *)timer_id);
}
static inline osStatus_t osTimerDelete(osTimerId_t timer_id) {
  vuno_timer_free((VunoTimer *)timer_id);
  return osOK;
}

// ---- Hooks of the vendor SDK (lib/sl_glue/src/sdk_hooks.cpp) -------------

// The SDK's assertion: crashes with "AssertEFM". Thread-safe and
// interrupt-safe.
void assertEFM(const char *file, int line);

#ifdef __cplusplus
}
#endif
