// Direct-to-task notifications: configTASK_NOTIFICATION_ARRAY_ENTRIES words
// per task, each with a pending state. A notify updates the word and marks
// it pending; a wait returns at once when the word is pending and blocks on
// nothing but the task itself otherwise, so no event list is involved.
#include "tasks_internal.h"

// Makes a task that waited on a notification ready. Inside a critical
// section or with interrupts masked; while the scheduler is suspended the
// task is held on the pending-ready list.
static BaseType_t prvWakeNotifiedTask(TCB_t *tcb) {
  // The event item must be free here: a notification wait leaves it off every list, and the
  // suspended branch below needs it as the link into xPendingReadyList.
  configASSERT(listLIST_ITEM_CONTAINER(&tcb->xEventListItem) == NULL);
  if (uxSchedulerSuspended == 0) {
    (void)uxListRemove(&tcb->xStateListItem);
    prvAddTaskToReadyList(tcb);
    // The task may have been the head of the delayed list, so the cached wake time could now name
    // a task that no longer waits.
    prvResetNextTaskUnblockTime();
  } else {
    // The state item stays on the delayed or suspended list for now; xTaskResumeAll unlinks both
    // items and makes the task ready.
    vListInsertEnd(&xPendingReadyList, &tcb->xEventListItem);
  }
  if (tcb->uxPriority > pxCurrentTCB->uxPriority) {
    // Besides the return value the request is kept in xYieldPending, so a caller that ignores the
    // result still gets its switch at the next tick or resume.
    xYieldPending = pdTRUE;
    return pdTRUE;
  }
  return pdFALSE;
}

// Applies `action`; returns pdFAIL only when eSetValueWithoutOverwrite
// finds the word already pending. Reports whether the task was waiting.
static BaseType_t prvNotify(TCB_t *tcb, UBaseType_t index, uint32_t value, eNotifyAction action,
                            uint32_t *previous_value, uint8_t *original_state) {
  BaseType_t result = pdPASS;
  // Read before the switch changes the word, so the caller gets the old value even when the action
  // is refused.
  if (previous_value != NULL) *previous_value = tcb->ulNotifiedValue[index];
  *original_state = tcb->ucNotifyState[index];
  tcb->ucNotifyState[index] = taskNOTIFICATION_RECEIVED;
  switch (action) {
    case eSetBits: tcb->ulNotifiedValue[index] |= value; break;
    case eIncrement: tcb->ulNotifiedValue[index]++; break;
    case eSetValueWithOverwrite: tcb->ulNotifiedValue[index] = value; break;
    case eSetValueWithoutOverwrite:
      // A pending word is kept: with 5 pending, a request to store 9 leaves 5 and returns pdFAIL.
      if (*original_state != taskNOTIFICATION_RECEIVED) {
        tcb->ulNotifiedValue[index] = value;
      } else {
        result = pdFAIL;
      }
      break;
    case eNoAction: break;
    default: configASSERT(0); break;
  }
  return result;
}

BaseType_t xTaskGenericNotify(TaskHandle_t task, UBaseType_t index, uint32_t value, eNotifyAction action,
                              uint32_t *previous_value) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  configASSERT(task != NULL);
  TCB_t *tcb = (TCB_t *)task;
  uint8_t original;
  taskENTER_CRITICAL();
  BaseType_t result = prvNotify(tcb, index, value, action, previous_value, &original);
  // The test of the old state comes first because prvWakeNotifiedTask unlinks the task from
  // whatever state list it is on; run on a task that was not waiting, it would resume a suspended
  // one or cut a plain delay short.
  if (original == taskWAITING_NOTIFICATION && prvWakeNotifiedTask(tcb)) portYIELD_WITHIN_API();
  taskEXIT_CRITICAL();
  return result;
}

BaseType_t xTaskGenericNotifyFromISR(TaskHandle_t task, UBaseType_t index, uint32_t value, eNotifyAction action,
                                     uint32_t *previous_value, BaseType_t *higher_priority_task_woken) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  configASSERT(task != NULL);
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  TCB_t *tcb = (TCB_t *)task;
  uint8_t original;
  UBaseType_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
  BaseType_t result = prvNotify(tcb, index, value, action, previous_value, &original);
  // The null test stands last so that the task is woken even when the caller passes no flag.
  if (original == taskWAITING_NOTIFICATION && prvWakeNotifiedTask(tcb) && higher_priority_task_woken != NULL) {
    *higher_priority_task_woken = pdTRUE;
  }
  portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
  return result;
}

void vTaskGenericNotifyGiveFromISR(TaskHandle_t task, UBaseType_t index, BaseType_t *higher_priority_task_woken) {
  (void)xTaskGenericNotifyFromISR(task, index, 0, eIncrement, NULL, higher_priority_task_woken);
}

// Works in two critical sections: the first decides whether to block, the second runs after the
// wake or time-out and reads the outcome from the state. With ticks of 0 the second follows at
// once, which makes the call a poll.
BaseType_t xTaskGenericNotifyWait(UBaseType_t index, uint32_t clear_on_entry, uint32_t clear_on_exit,
                                  uint32_t *value, TickType_t ticks) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  BaseType_t result;
  taskENTER_CRITICAL();
  if (pxCurrentTCB->ucNotifyState[index] != taskNOTIFICATION_RECEIVED) {
    // Entry bits are cleared only when nothing is pending; otherwise the bits of a notification
    // that already arrived would be lost.
    pxCurrentTCB->ulNotifiedValue[index] &= ~clear_on_entry;
    // Set in the same section as the test, so a notifier running afterwards sees a waiting task
    // and wakes it.
    pxCurrentTCB->ucNotifyState[index] = taskWAITING_NOTIFICATION;
    if (ticks > 0) {
      configASSERT(uxSchedulerSuspended == 0);
      prvAddCurrentTaskToDelayedList(ticks, pdTRUE);
      portYIELD_WITHIN_API();  // the switch away happens as the section ends
    }
  }
  taskEXIT_CRITICAL();

  taskENTER_CRITICAL();
  if (value != NULL) *value = pxCurrentTCB->ulNotifiedValue[index];
  // Still not received means the wait ended by time-out or abort. On success the exit bits go
  // after the copy: a word of 5 with clear_on_exit 1 reports 5 and leaves 4.
  if (pxCurrentTCB->ucNotifyState[index] != taskNOTIFICATION_RECEIVED) {
    result = pdFALSE;
  } else {
    pxCurrentTCB->ulNotifiedValue[index] &= ~clear_on_exit;
    result = pdTRUE;
  }
  pxCurrentTCB->ucNotifyState[index] = taskNOT_WAITING_NOTIFICATION;
  taskEXIT_CRITICAL();
  return result;
}

uint32_t ulTaskGenericNotifyTake(UBaseType_t index, BaseType_t clear_on_exit, TickType_t ticks) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  uint32_t value;
  taskENTER_CRITICAL();
  // Tests the count, not the pending state, so the word acts as a counting semaphore.
  if (pxCurrentTCB->ulNotifiedValue[index] == 0) {
    pxCurrentTCB->ucNotifyState[index] = taskWAITING_NOTIFICATION;
    if (ticks > 0) {
      configASSERT(uxSchedulerSuspended == 0);
      prvAddCurrentTaskToDelayedList(ticks, pdTRUE);
      portYIELD_WITHIN_API();
    }
  }
  taskEXIT_CRITICAL();

  taskENTER_CRITICAL();
  value = pxCurrentTCB->ulNotifiedValue[index];
  // With a word of 3, the call returns 3 and leaves 2, or leaves 0 if clear_on_exit is set. A 0
  // means a time-out, or a wake that did not raise the word, such as eNoAction.
  if (value != 0) pxCurrentTCB->ulNotifiedValue[index] = clear_on_exit != pdFALSE ? 0 : value - 1;
  pxCurrentTCB->ucNotifyState[index] = taskNOT_WAITING_NOTIFICATION;
  taskEXIT_CRITICAL();
  return value;
}

// Drops the pending mark but leaves the word alone. The stream buffer's claim_slot depends on
// this: a stale mark would end its next wait at once.
BaseType_t xTaskGenericNotifyStateClear(TaskHandle_t task, UBaseType_t index) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  TCB_t *tcb = prvGetTCBFromHandle(task);
  BaseType_t was_pending = pdFAIL;
  taskENTER_CRITICAL();
  if (tcb->ucNotifyState[index] == taskNOTIFICATION_RECEIVED) {
    tcb->ucNotifyState[index] = taskNOT_WAITING_NOTIFICATION;
    was_pending = pdPASS;
  }
  taskEXIT_CRITICAL();
  return was_pending;
}

// Clears bits without touching the pending state and returns the word as it was: 7 with bits 2
// returns 7 and leaves 5.
uint32_t ulTaskGenericNotifyValueClear(TaskHandle_t task, UBaseType_t index, uint32_t bits) {
  configASSERT(index < configTASK_NOTIFICATION_ARRAY_ENTRIES);
  TCB_t *tcb = prvGetTCBFromHandle(task);
  taskENTER_CRITICAL();
  const uint32_t before = tcb->ulNotifiedValue[index];
  tcb->ulNotifiedValue[index] &= ~bits;
  taskEXIT_CRITICAL();
  return before;
}
