// Tasks and the scheduler: static task creation, delays, priorities,
// suspension and deletion, scheduler control, thread-local slots, the task
// notifications, time-outs and system state.
//
// Context rules, as for the kernel on the chip: calls without a FromISR
// suffix are for tasks (and, where noted, before the scheduler starts);
// FromISR calls are for interrupts whose priority is at or below
// configMAX_SYSCALL_INTERRUPT_PRIORITY in urgency. Every call is safe
// against other tasks and interrupts (the kernel takes its own critical
// section) unless it says otherwise.
#pragma once

#include "FreeRTOS.h"
#include "list.h"

#ifdef __cplusplus
extern "C" {
#endif

#define tskIDLE_PRIORITY ((UBaseType_t)0U)

struct tskTaskControlBlock;
typedef struct tskTaskControlBlock *TaskHandle_t;

typedef enum {
  eRunning = 0,  // the task asking for its own state
  eReady,
  eBlocked,      // delayed or waiting on an object with a time-out or notification
  eSuspended,    // suspended, or waiting without a time-out
  eDeleted,      // deleted, not yet cleaned up by the idle task
  eInvalid
} eTaskState;

typedef enum {
  eNoAction = 0,
  eSetBits,
  eIncrement,
  eSetValueWithOverwrite,
  eSetValueWithoutOverwrite
} eNotifyAction;

typedef enum { eAbortSleep = 0, eStandardSleep, eNoTasksWaitingTimeout } eSleepModeStatus;

typedef struct xTIME_OUT {
  BaseType_t xOverflowCount;
  TickType_t xTimeOnEntering;
} TimeOut_t;

typedef struct xTASK_STATUS {
  TaskHandle_t xHandle;
  const char *pcTaskName;
  UBaseType_t xTaskNumber;
  eTaskState eCurrentState;
  UBaseType_t uxCurrentPriority;
  UBaseType_t uxBasePriority;
  configRUN_TIME_COUNTER_TYPE ulRunTimeCounter;  // processor cycles
  StackType_t *pxStackBase;                      // lowest address of the stack
  StackType_t *pxTopOfStack;
  StackType_t *pxEndOfStack;                     // highest word of the stack
  configSTACK_DEPTH_TYPE usStackHighWaterMark;   // words
} TaskStatus_t;

#define taskSCHEDULER_SUSPENDED ((BaseType_t)0)
#define taskSCHEDULER_NOT_STARTED ((BaseType_t)1)
#define taskSCHEDULER_RUNNING ((BaseType_t)2)

#define tskDEFAULT_INDEX_TO_NOTIFY 0
// Set in an event item's value while an event group uses it for the bits.
#define taskEVENT_LIST_ITEM_VALUE_IN_USE 0x80000000UL

#define taskYIELD() portYIELD()
#define taskENTER_CRITICAL() portENTER_CRITICAL()
#define taskEXIT_CRITICAL() portEXIT_CRITICAL()
#define taskENTER_CRITICAL_FROM_ISR() portSET_INTERRUPT_MASK_FROM_ISR()
#define taskEXIT_CRITICAL_FROM_ISR(x) portCLEAR_INTERRUPT_MASK_FROM_ISR(x)
#define taskDISABLE_INTERRUPTS() portDISABLE_INTERRUPTS()
#define taskENABLE_INTERRUPTS() portENABLE_INTERRUPTS()

// --- Creation and deletion -------------------------------------------------

// Creates a task on caller-supplied memory; the handle is `task_buffer`'s
// address. `stack_depth` is in words. Priorities above configMAX_PRIORITIES-1
// are capped. Returns null for a null buffer. Allowed before the scheduler
// starts (the current task is then the highest-priority task created so far)
// and from tasks. Not interrupt-safe.
TaskHandle_t xTaskCreateStatic(TaskFunction_t code, const char *name, uint32_t stack_depth,
                               void *parameters, UBaseType_t priority, StackType_t *stack_buffer,
                               StaticTask_t *task_buffer);

// Deletes a task in any state (null: the calling task). Another task's
// memory may be reused as soon as the call returns; a task deleting itself
// is cleaned up by the idle task. Not interrupt-safe.
void vTaskDelete(TaskHandle_t task);

// --- Delays ------------------------------------------------------------------

// Blocks for `ticks` ticks counted from the call (0 yields). Not interrupt-safe.
void vTaskDelay(TickType_t ticks);
// Blocks until *previous_wake + increment and advances *previous_wake.
// Returns pdFALSE when that time had already passed. Not interrupt-safe.
BaseType_t xTaskDelayUntil(TickType_t *previous_wake, TickType_t increment);
#define vTaskDelayUntil(prev, inc) ((void)xTaskDelayUntil((prev), (inc)))
// Moves a blocked task to ready early. Not interrupt-safe.
BaseType_t xTaskAbortDelay(TaskHandle_t task);

// --- Priorities and state ----------------------------------------------------

// Priority of a task (null: the caller); the FromISR form for interrupts.
UBaseType_t uxTaskPriorityGet(TaskHandle_t task);
UBaseType_t uxTaskPriorityGetFromISR(TaskHandle_t task);
// Sets the base priority (capped at configMAX_PRIORITIES-1); a task holding
// an inherited priority keeps it until it gives its mutexes back. May
// switch at once. Not interrupt-safe.
void vTaskPrioritySet(TaskHandle_t task, UBaseType_t priority);
// eRunning for the caller; waiting without a time-out counts as eBlocked,
// only vTaskSuspend gives eSuspended. Not interrupt-safe.
eTaskState eTaskGetState(TaskHandle_t task);
// Suspends a task (null: the caller) whatever it waits for, until
// vTaskResume. Not interrupt-safe.
void vTaskSuspend(TaskHandle_t task);
// Readies a task suspended by vTaskSuspend (others are left alone).
// Not interrupt-safe.
void vTaskResume(TaskHandle_t task);
// Returns pdTRUE when the resumed task should preempt the interrupted one.
BaseType_t xTaskResumeFromISR(TaskHandle_t task);

// --- Scheduler ---------------------------------------------------------------

// Creates the idle task ("IDLE", priority 0) and the timer-service task
// ("TimersSrv") on the memory the application hooks supply, then starts the
// highest-priority ready task. Does not return on the chip; in the
// simulation it returns nothing either (the simulation ends instead).
void vTaskStartScheduler(void);
// Stops the scheduler and ends the simulation run (tests use it to finish).
void vTaskEndScheduler(void);
// Suspends the scheduler: no task switch until the matching resume; ticks
// are pended. Nests; allowed inside critical sections. Not for interrupts.
void vTaskSuspendAll(void);
// Undoes one suspension; at the outermost resume pended ticks are applied
// and tasks readied meanwhile are moved in. Returns pdTRUE when it switched.
BaseType_t xTaskResumeAll(void);
// taskSCHEDULER_NOT_STARTED, _RUNNING or _SUSPENDED. Interrupt-safe.
BaseType_t xTaskGetSchedulerState(void);

// Ticks since the scheduler started (one aligned word: a task may read it
// without a critical section); the FromISR form for interrupts.
TickType_t xTaskGetTickCount(void);
TickType_t xTaskGetTickCountFromISR(void);
// Tasks that exist, including deleted ones the idle task has not yet
// reclaimed. Interrupt-safe.
UBaseType_t uxTaskGetNumberOfTasks(void);
// The running task; before the scheduler starts, the highest-priority task
// created so far. Interrupt-safe (returns the interrupted task).
TaskHandle_t xTaskGetCurrentTaskHandle(void);
TaskHandle_t xTaskGetIdleTaskHandle(void);
// The task's name (null: the calling task).
char *pcTaskGetName(TaskHandle_t task);

// Words of the task's stack never used (the fill pattern still intact,
// counted from the bottom). In the simulation the task's code runs on a
// host stack of its own, so the firmware stack buffer keeps its fill below
// the initial exception frame that task creation writes at its top: the
// mark stays at the depth minus 10 or 11 words (alignment of the top, the
// hardware's free word, PC/LR/xPSR/R0 and EXC_RETURN; R1-R3, R12 and
// R4-R11 are not written) for the task's whole life. It does not track the
// code's real stack use.
UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t task);

// Thread-local slots 0 .. configNUM_THREAD_LOCAL_STORAGE_POINTERS-1 (null
// task: the caller). Plain word accesses: safe from tasks and interrupts,
// an index out of range reads null and asserts on write.
void vTaskSetThreadLocalStoragePointer(TaskHandle_t task, BaseType_t index, void *value);
void *pvTaskGetThreadLocalStoragePointer(TaskHandle_t task, BaseType_t index);

// Fills one status record per task (ready, blocked, deleted-pending and
// suspended tasks) when `array_size` suffices; returns the records written
// (0 when the array is too small). *total_run_time (optional) receives the
// run-time counter in cycles. Not interrupt-safe.
UBaseType_t uxTaskGetSystemState(TaskStatus_t *array, UBaseType_t array_size,
                                 configRUN_TIME_COUNTER_TYPE *total_run_time);

// --- Notifications (index 0 .. configTASK_NOTIFICATION_ARRAY_ENTRIES-1) ------

// Updates the task's notification word `index` by `action` and marks it
// pending; wakes the task when it waits on that index. Returns pdFAIL only
// for eSetValueWithoutOverwrite on a word already pending.
BaseType_t xTaskGenericNotify(TaskHandle_t task, UBaseType_t index, uint32_t value,
                              eNotifyAction action, uint32_t *previous_value);
BaseType_t xTaskGenericNotifyFromISR(TaskHandle_t task, UBaseType_t index, uint32_t value,
                                     eNotifyAction action, uint32_t *previous_value,
                                     BaseType_t *higher_priority_task_woken);
void vTaskGenericNotifyGiveFromISR(TaskHandle_t task, UBaseType_t index,
                                   BaseType_t *higher_priority_task_woken);
// Waits until word `index` is pending: clears `clear_on_entry` bits when
// nothing is pending yet, then on success reports the value and clears
// `clear_on_exit` bits. Returns pdFALSE on time-out (value still reported).
BaseType_t xTaskGenericNotifyWait(UBaseType_t index, uint32_t clear_on_entry,
                                  uint32_t clear_on_exit, uint32_t *value, TickType_t ticks);
// Counting-semaphore use: waits for a non-zero value, returns it and
// decrements it (or zeroes it with `clear_on_exit`).
uint32_t ulTaskGenericNotifyTake(UBaseType_t index, BaseType_t clear_on_exit, TickType_t ticks);
// Clears a pending state (null: calling task); returns pdTRUE if one was pending.
BaseType_t xTaskGenericNotifyStateClear(TaskHandle_t task, UBaseType_t index);
// Clears `bits` in the word (null: calling task); returns the value before.
uint32_t ulTaskGenericNotifyValueClear(TaskHandle_t task, UBaseType_t index, uint32_t bits);

#define xTaskNotify(task, value, action) \
  xTaskGenericNotify((task), tskDEFAULT_INDEX_TO_NOTIFY, (value), (action), NULL)
#define xTaskNotifyIndexed(task, index, value, action) \
  xTaskGenericNotify((task), (index), (value), (action), NULL)
#define xTaskNotifyGive(task) xTaskGenericNotify((task), tskDEFAULT_INDEX_TO_NOTIFY, 0, eIncrement, NULL)
#define xTaskNotifyGiveIndexed(task, index) xTaskGenericNotify((task), (index), 0, eIncrement, NULL)
#define xTaskNotifyFromISR(task, value, action, woken) \
  xTaskGenericNotifyFromISR((task), tskDEFAULT_INDEX_TO_NOTIFY, (value), (action), NULL, (woken))
#define vTaskNotifyGiveFromISR(task, woken) \
  vTaskGenericNotifyGiveFromISR((task), tskDEFAULT_INDEX_TO_NOTIFY, (woken))
#define xTaskNotifyWait(entry, exit_, value, ticks) \
  xTaskGenericNotifyWait(tskDEFAULT_INDEX_TO_NOTIFY, (entry), (exit_), (value), (ticks))
#define xTaskNotifyWaitIndexed(index, entry, exit_, value, ticks) \
  xTaskGenericNotifyWait((index), (entry), (exit_), (value), (ticks))
#define ulTaskNotifyTake(clear, ticks) ulTaskGenericNotifyTake(tskDEFAULT_INDEX_TO_NOTIFY, (clear), (ticks))
#define ulTaskNotifyTakeIndexed(index, clear, ticks) ulTaskGenericNotifyTake((index), (clear), (ticks))
#define xTaskNotifyStateClear(task) xTaskGenericNotifyStateClear((task), tskDEFAULT_INDEX_TO_NOTIFY)
#define ulTaskNotifyValueClear(task, bits) ulTaskGenericNotifyValueClear((task), tskDEFAULT_INDEX_TO_NOTIFY, (bits))

// --- Time-outs ---------------------------------------------------------------

// Records the current time for a later xTaskCheckForTimeOut.
void vTaskSetTimeOutState(TimeOut_t *timeout);
// Returns pdTRUE when *ticks_to_wait has run out since `timeout` was set;
// otherwise reduces *ticks_to_wait by the time passed, restarts `timeout`
// and returns pdFALSE. portMAX_DELAY never runs out.
BaseType_t xTaskCheckForTimeOut(TimeOut_t *timeout, TickType_t *ticks_to_wait);

// --- Application hooks (the core runtime supplies them) ---------------------

void vApplicationGetIdleTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *stack_words);
void vApplicationGetTimerTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *stack_words);

// --- Port interface (called by the port's tick and switch code) -------------

// Advances the tick; returns pdTRUE when a switch is due. Interrupt context.
BaseType_t xTaskIncrementTick(void);
// Selects the next task to run (PendSV). Interrupt context.
void vTaskSwitchContext(void);
// Adds `ticks` skipped during tickless idle in one step.
void vTaskStepTick(TickType_t ticks);
eSleepModeStatus eTaskConfirmSleepModeStatus(void);

#ifdef __cplusplus
}
#endif
