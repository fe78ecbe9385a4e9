// The scheduler's services for the kernel objects (kernel_private.h):
// waiting on and waking from event lists, time-outs, and the priority
// inheritance that mutexes need.
#include "tasks_internal.h"

void vTaskPlaceOnEventList(List_t *event_list, TickType_t ticks) {
  configASSERT(event_list != NULL);
  // Ordered by priority: the item value is configMAX_PRIORITIES - priority.
  vListInsert(event_list, &pxCurrentTCB->xEventListItem);
  prvAddCurrentTaskToDelayedList(ticks, pdTRUE);
  portYIELD_WITHIN_API();  // taken when the caller's critical section ends
}

void vTaskPlaceOnUnorderedEventList(List_t *event_list, TickType_t item_value, TickType_t ticks) {
  configASSERT(event_list != NULL);
  listSET_LIST_ITEM_VALUE(&pxCurrentTCB->xEventListItem, item_value | taskEVENT_LIST_ITEM_VALUE_IN_USE);
  vListInsertEnd(event_list, &pxCurrentTCB->xEventListItem);
  prvAddCurrentTaskToDelayedList(ticks, pdTRUE);
  portYIELD_WITHIN_API();
}

BaseType_t xTaskRemoveFromEventList(const List_t *event_list) {
  TCB_t *unblocked = (TCB_t *)listGET_OWNER_OF_HEAD_ENTRY(event_list);
  configASSERT(unblocked != NULL);
  (void)uxListRemove(&unblocked->xEventListItem);
  if (uxSchedulerSuspended == 0) {
    (void)uxListRemove(&unblocked->xStateListItem);
    prvAddTaskToReadyList(unblocked);
    // The delayed list's head may have been this task.
    prvResetNextTaskUnblockTime();
  } else {
    vListInsertEnd(&xPendingReadyList, &unblocked->xEventListItem);
  }
  if (unblocked->uxPriority > pxCurrentTCB->uxPriority) {
    xYieldPending = pdTRUE;
    return pdTRUE;
  }
  return pdFALSE;
}

void vTaskRemoveFromUnorderedEventList(ListItem_t *item, TickType_t item_value) {
  configASSERT(uxSchedulerSuspended != 0);
  listSET_LIST_ITEM_VALUE(item, item_value | taskEVENT_LIST_ITEM_VALUE_IN_USE);
  TCB_t *unblocked = (TCB_t *)listGET_LIST_ITEM_OWNER(item);
  configASSERT(unblocked != NULL);
  (void)uxListRemove(item);
  (void)uxListRemove(&unblocked->xStateListItem);
  prvAddTaskToReadyList(unblocked);
  prvResetNextTaskUnblockTime();
  if (unblocked->uxPriority > pxCurrentTCB->uxPriority) xYieldPending = pdTRUE;
}

TickType_t uxTaskResetEventItemValue(void) {
  const TickType_t value = listGET_LIST_ITEM_VALUE(&pxCurrentTCB->xEventListItem);
  listSET_LIST_ITEM_VALUE(&pxCurrentTCB->xEventListItem, (TickType_t)configMAX_PRIORITIES - pxCurrentTCB->uxPriority);
  return value;
}

void vTaskInternalSetTimeOutState(TimeOut_t *timeout) {
  timeout->xOverflowCount = xNumOfOverflows;
  timeout->xTimeOnEntering = xTickCount;
}

void vTaskSetTimeOutState(TimeOut_t *timeout) {
  configASSERT(timeout != NULL);
  taskENTER_CRITICAL();
  vTaskInternalSetTimeOutState(timeout);
  taskEXIT_CRITICAL();
}

BaseType_t xTaskCheckForTimeOut(TimeOut_t *timeout, TickType_t *ticks_to_wait) {
  configASSERT(timeout != NULL);
  configASSERT(ticks_to_wait != NULL);
  BaseType_t timed_out;
  taskENTER_CRITICAL();
  const TickType_t now = xTickCount;
  const TickType_t elapsed = now - timeout->xTimeOnEntering;
  if (pxCurrentTCB->ucDelayAborted != pdFALSE) {
    pxCurrentTCB->ucDelayAborted = pdFALSE;
    timed_out = pdTRUE;
  } else if (*ticks_to_wait == portMAX_DELAY) {
    timed_out = pdFALSE;
  } else if (timeout->xOverflowCount != xNumOfOverflows && now >= timeout->xTimeOnEntering) {
    // The tick wrapped and passed the entry time again: a full period or
    // more went by.
    *ticks_to_wait = 0;
    timed_out = pdTRUE;
  } else if (elapsed < *ticks_to_wait) {
    *ticks_to_wait -= elapsed;
    vTaskInternalSetTimeOutState(timeout);
    timed_out = pdFALSE;
  } else {
    *ticks_to_wait = 0;
    timed_out = pdTRUE;
  }
  taskEXIT_CRITICAL();
  return timed_out;
}

void vTaskMissedYield(void) { xYieldPending = pdTRUE; }

UBaseType_t uxTaskGetHighestPriorityOfEventList(const List_t *event_list) {
  if (listLIST_IS_EMPTY(event_list)) return tskIDLE_PRIORITY;
  return (UBaseType_t)configMAX_PRIORITIES - listGET_ITEM_VALUE_OF_HEAD_ENTRY(event_list);
}

// --- Priority inheritance ----------------------------------------------------

BaseType_t xTaskPriorityInherit(TaskHandle_t holder) {
  TCB_t *const tcb = (TCB_t *)holder;
  if (tcb == NULL) return pdFALSE;
  if (tcb->uxPriority < pxCurrentTCB->uxPriority) {
    prvChangePriority(tcb, pxCurrentTCB->uxPriority);
    return pdTRUE;
  }
  // Already at or above: it still counts as inherited if raised earlier.
  return tcb->uxBasePriority < pxCurrentTCB->uxPriority ? pdTRUE : pdFALSE;
}

BaseType_t xTaskPriorityDisinherit(TaskHandle_t holder) {
  TCB_t *const tcb = (TCB_t *)holder;
  if (tcb == NULL) return pdFALSE;
  configASSERT(tcb == pxCurrentTCB);
  configASSERT(tcb->uxMutexesHeld > 0);
  tcb->uxMutexesHeld--;
  // Back to the base priority only once the last mutex is given back.
  if (tcb->uxPriority != tcb->uxBasePriority && tcb->uxMutexesHeld == 0) {
    prvChangePriority(tcb, tcb->uxBasePriority);
    return pdTRUE;  // the caller yields: a waiter may now come first
  }
  return pdFALSE;
}

void vTaskPriorityDisinheritAfterTimeout(TaskHandle_t holder, UBaseType_t highest_waiting_priority) {
  TCB_t *const tcb = (TCB_t *)holder;
  if (tcb == NULL) return;
  configASSERT(tcb->uxMutexesHeld > 0);
  UBaseType_t target = tcb->uxBasePriority > highest_waiting_priority ? tcb->uxBasePriority : highest_waiting_priority;
  // Only a holder of this one mutex can drop the priority it lent.
  if (tcb->uxPriority != target && tcb->uxMutexesHeld == 1) {
    configASSERT(tcb != pxCurrentTCB);
    prvChangePriority(tcb, target);
  }
}

TaskHandle_t pvTaskIncrementMutexHeldCount(void) {
  if (pxCurrentTCB != NULL) pxCurrentTCB->uxMutexesHeld++;
  return (TaskHandle_t)pxCurrentTCB;
}
