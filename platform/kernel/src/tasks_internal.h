// Internal to the scheduler's sources (tasks.c, task_notify.c,
// task_sync.c): the task control block and the state they share.
#pragma once

#include "FreeRTOS.h"
#include "kernel_private.h"
#include "portable.h"
#include "task.h"

// Zero is the idle state, so a zero-filled control block starts with no notification waiting or
// received.
#define taskNOT_WAITING_NOTIFICATION ((uint8_t)0)
#define taskWAITING_NOTIFICATION ((uint8_t)1)
#define taskNOTIFICATION_RECEIVED ((uint8_t)2)
#define tskSTACK_FILL_BYTE 0xA5u

typedef struct tskTaskControlBlock {
  volatile StackType_t *pxTopOfStack;
  ListItem_t xStateListItem;  // ready, delayed, suspended or termination list
  ListItem_t xEventListItem;  // an object's waiters
  UBaseType_t uxPriority;
  StackType_t *pxStack;
  char pcTaskName[configMAX_TASK_NAME_LEN];
  StackType_t *pxEndOfStack;
  UBaseType_t uxTCBNumber;
  // uxPriority can rise above this through mutex priority inheritance; this is the level it drops
  // back to.
  UBaseType_t uxBasePriority;
  UBaseType_t uxMutexesHeld;
  void *pvThreadLocalStoragePointers[configNUM_THREAD_LOCAL_STORAGE_POINTERS];
  configRUN_TIME_COUNTER_TYPE ulRunTimeCounter;
  // Runs parallel to ucNotifyState: one index selects both the value and its state.
  volatile uint32_t ulNotifiedValue[configTASK_NOTIFICATION_ARRAY_ENTRIES];
  volatile uint8_t ucNotifyState[configTASK_NOTIFICATION_ARRAY_ENTRIES];
  uint8_t ucDelayAborted;
  void *pvPortContext;  // the port's execution context (a host thread)
} TCB_t;

// Fails the build if the block outgrows its public storage type; one more notification entry alone
// adds 4 + 1 bytes before padding.
_Static_assert(sizeof(TCB_t) <= sizeof(StaticTask_t), "StaticTask_t must hold a task control block");


// NULL means the running task. The argument is expanded twice, so it must have no side effects.
#define prvGetTCBFromHandle(h) (((h) == NULL) ? pxCurrentTCB : (TCB_t *)(h))

extern TCB_t *volatile pxCurrentTCB;
extern List_t pxReadyTasksLists[configMAX_PRIORITIES];
// Pointers let a tick wrap swap the lists without moving items. At portMAX_DELAY - 1, a delay of 5
// wakes at tick 3, so it belongs on the overflow list.
extern List_t *volatile pxDelayedTaskList;
extern List_t *volatile pxOverflowDelayedTaskList;
extern List_t xPendingReadyList;
extern List_t xSuspendedTaskList;
extern volatile TickType_t xTickCount;
extern volatile UBaseType_t uxTopReadyPriority;
extern volatile BaseType_t xSchedulerRunning;
extern volatile BaseType_t xYieldPending;
extern volatile BaseType_t xNumOfOverflows;
extern volatile TickType_t xNextTaskUnblockTime;
// A nesting count, not a flag: nonzero means suspended.
extern volatile UBaseType_t uxSchedulerSuspended;

void prvAddTaskToReadyList(TCB_t *tcb);
void prvRemoveFromStateList(TCB_t *tcb);
void prvResetNextTaskUnblockTime(void);
void prvAddCurrentTaskToDelayedList(TickType_t ticks, BaseType_t can_block_indefinitely);
void prvChangePriority(TCB_t *tcb, UBaseType_t priority);
