// The scheduler: task control blocks, the ready, delayed, suspended and
// termination lists, the tick, task switching, notifications and the
// services the kernel objects use (kernel_private.h).
//
// Selection is by fixed priority with preemption; tasks of equal priority
// take turns at each tick (time slicing) and when one yields. Every list is
// changed inside a critical section (BASEPRI) or with the scheduler
// suspended; interrupts reach the lists only through the FromISR calls,
// which take the same mask, and the pending-ready list while the scheduler
// is suspended.
#include <string.h>

#include "tasks_internal.h"

// The scheduler's state (declared in tasks_internal.h).
TCB_t *volatile pxCurrentTCB = NULL;  // the running task; read by debuggers and the port
// Indexed by uxPriority; a task is linked here through its xStateListItem.
List_t pxReadyTasksLists[configMAX_PRIORITIES];
static List_t xDelayedTaskList1;
static List_t xDelayedTaskList2;
// Wake times before the next tick wrap are on the first list, those after it on the second. Code
// goes through these pointers because xTaskIncrementTick swaps them when the tick reaches 0.
List_t *volatile pxDelayedTaskList;
List_t *volatile pxOverflowDelayedTaskList;
// Tasks woken while the scheduler is suspended, linked through xEventListItem because
// xStateListItem is still on the list they waited on.
List_t xPendingReadyList;
static List_t xTasksWaitingTermination;
List_t xSuspendedTaskList;
static volatile UBaseType_t uxDeletedTasksWaitingCleanUp;
// Includes a task that deleted itself until the idle task has finished it.
static volatile UBaseType_t uxCurrentNumberOfTasks;
volatile TickType_t xTickCount;
// A bit map of the priorities that have ready tasks, not a priority number; 0 means that nothing
// is ready.
volatile UBaseType_t uxTopReadyPriority;
volatile BaseType_t xSchedulerRunning;
// Ticks that came in while the scheduler was suspended, replayed by xTaskResumeAll.
static volatile TickType_t xPendedTicks;
volatile BaseType_t xYieldPending;
volatile BaseType_t xNumOfOverflows;
static UBaseType_t uxTaskNumber;
// No task on the current delayed list is due before this tick, so most ticks need a single
// comparison. A value that is too early costs one extra look at the list; one that is too late
// would delay a wake.
volatile TickType_t xNextTaskUnblockTime;
static TaskHandle_t xIdleTaskHandle;
// A nesting count: switching resumes when it is back at 0.
volatile UBaseType_t uxSchedulerSuspended;
static configRUN_TIME_COUNTER_TYPE ulTaskSwitchedInTime;
static configRUN_TIME_COUNTER_TYPE ulTotalRunTime;

// The state item must already be off its former list, and uxPriority must be final, since it
// selects both the bit and the list.
void prvAddTaskToReadyList(TCB_t *tcb) {
  portRECORD_READY_PRIORITY(tcb->uxPriority, uxTopReadyPriority);
  vListInsertEnd(&pxReadyTasksLists[tcb->uxPriority], &tcb->xStateListItem);
}

// Removes the task from its state list, clearing the ready bit when that
// was the last task of its priority.
void prvRemoveFromStateList(TCB_t *tcb) {
  (void)uxListRemove(&tcb->xStateListItem);
  // Looks at the list for the current uxPriority, so a caller must remove the task before it
  // changes the priority. For a task that was delayed or suspended, an empty ready list means the
  // bit is clear already and clearing it again changes nothing.
  if (listCURRENT_LIST_LENGTH(&pxReadyTasksLists[tcb->uxPriority]) == 0) {
    portRESET_READY_PRIORITY(tcb->uxPriority, uxTopReadyPriority);
  }
}

// Before the scheduler starts: the highest-priority ready task, or none.
static void prvSelectHighestPriorityTask(void) {
  if (uxTopReadyPriority == 0) {
    pxCurrentTCB = NULL;
    return;
  }
  UBaseType_t top;
  portGET_HIGHEST_PRIORITY(top, uxTopReadyPriority);
  pxCurrentTCB = (TCB_t *)listGET_OWNER_OF_HEAD_ENTRY(&pxReadyTasksLists[top]);
}

// Must follow each removal that could have taken the head of the delayed list, and the swap of the
// two lists. The delayed list is sorted by wake time, so its head holds the earliest one.
void prvResetNextTaskUnblockTime(void) {
  if (listLIST_IS_EMPTY(pxDelayedTaskList)) {
    xNextTaskUnblockTime = portMAX_DELAY;
  } else {
    xNextTaskUnblockTime = listGET_ITEM_VALUE_OF_HEAD_ENTRY(pxDelayedTaskList);
  }
}

static void prvInitialiseTaskLists(void) {
  for (UBaseType_t p = 0; p < configMAX_PRIORITIES; p++) vListInitialise(&pxReadyTasksLists[p]);
  vListInitialise(&xDelayedTaskList1);
  vListInitialise(&xDelayedTaskList2);
  vListInitialise(&xPendingReadyList);
  vListInitialise(&xTasksWaitingTermination);
  vListInitialise(&xSuspendedTaskList);
  pxDelayedTaskList = &xDelayedTaskList1;
  pxOverflowDelayedTaskList = &xDelayedTaskList2;
}

// Returns the scheduler to its state before the first task. Existing control blocks are not
// visited; they are merely forgotten, so their tasks must not be used afterwards.
void vTaskResetState(void) {
  pxCurrentTCB = NULL;
  prvInitialiseTaskLists();
  uxDeletedTasksWaitingCleanUp = 0;
  uxCurrentNumberOfTasks = 0;
  xTickCount = configINITIAL_TICK_COUNT;
  uxTopReadyPriority = 0;
  xSchedulerRunning = pdFALSE;
  xPendedTicks = 0;
  xYieldPending = pdFALSE;
  xNumOfOverflows = 0;
  uxTaskNumber = 0;
  xNextTaskUnblockTime = portMAX_DELAY;
  xIdleTaskHandle = NULL;
  uxSchedulerSuspended = 0;
  ulTaskSwitchedInTime = 0;
  ulTotalRunTime = 0;
  vPortResetState();
}

// Puts the running task on the delayed list (or, waiting without limit and
// allowed to, on the suspended list) and takes it off its ready list.
void prvAddCurrentTaskToDelayedList(TickType_t ticks, BaseType_t can_block_indefinitely) {
  const TickType_t now = xTickCount;
  // Cleared at the start of each wait, so that xTaskCheckForTimeOut doesn't take an abort of an
  // earlier wait for one of this wait.
  pxCurrentTCB->ucDelayAborted = pdFALSE;
  // uxListRemove returns how many items are left; at 0 this was the last ready task of its
  // priority and the bit must go, or the selection would pick an empty list.
  if (uxListRemove(&pxCurrentTCB->xStateListItem) == 0) {
    portRESET_READY_PRIORITY(pxCurrentTCB->uxPriority, uxTopReadyPriority);
  }
  if (ticks == portMAX_DELAY && can_block_indefinitely != pdFALSE) {
    // There is no wake time to sort by. eTaskGetState and prvTaskIsTaskSuspended tell such a
    // waiter from a truly suspended task by its event item or notification state.
    vListInsertEnd(&xSuspendedTaskList, &pxCurrentTCB->xStateListItem);
    return;
  }
  const TickType_t wake = now + ticks;
  listSET_LIST_ITEM_VALUE(&pxCurrentTCB->xStateListItem, wake);
  // A sum below `now` has wrapped. With a 32-bit tick, 0xFFFFFFF0 plus 0x20 gives 0x10, which
  // belongs on the overflow list; on the current list it would count as due at once.
  if (wake < now) {
    vListInsert(pxOverflowDelayedTaskList, &pxCurrentTCB->xStateListItem);
  } else {
    vListInsert(pxDelayedTaskList, &pxCurrentTCB->xStateListItem);
    // The overflow branch needs no such update: the time is worked out afresh when the lists are
    // swapped.
    if (wake < xNextTaskUnblockTime) xNextTaskUnblockTime = wake;
  }
}

// --- Creation and deletion -------------------------------------------------

static void prvInitialiseNewTask(TCB_t *tcb, TaskFunction_t code, const char *name, uint32_t depth,
                                 void *parameters, UBaseType_t priority, StackType_t *stack) {
  // Zeroing also leaves an empty, terminated name when the caller passes none.
  memset(tcb, 0, sizeof(*tcb));
  tcb->pxStack = stack;
  // prvTaskCheckFreeStackSpace later counts the bytes that still hold this pattern, so the fill
  // must come before pxPortInitialiseStack writes the first frame.
  memset(stack, (int)tskSTACK_FILL_BYTE, (size_t)depth * sizeof(StackType_t));
  StackType_t *top = &stack[depth - 1];
  // Rounds down, since rounding up could leave the buffer. With a mask of 7, an address ending in
  // C becomes one ending in 8.
  top = (StackType_t *)((uintptr_t)top & ~(uintptr_t)portBYTE_ALIGNMENT_MASK);
  tcb->pxEndOfStack = top;
  if (name) {
    strncpy(tcb->pcTaskName, name, configMAX_TASK_NAME_LEN - 1);
    tcb->pcTaskName[configMAX_TASK_NAME_LEN - 1] = '\0';
  }
  // The priority indexes pxReadyTasksLists, so a larger value is clamped to the last list.
  if (priority >= configMAX_PRIORITIES) priority = configMAX_PRIORITIES - 1;
  tcb->uxPriority = priority;
  tcb->uxBasePriority = priority;
  vListInitialiseItem(&tcb->xStateListItem);
  vListInitialiseItem(&tcb->xEventListItem);
  listSET_LIST_ITEM_OWNER(&tcb->xStateListItem, tcb);
  // Event lists sort by ascending value, so the priority is inverted to put the most urgent waiter
  // first: with 8 priorities, priority 7 gets 1 and priority 0 gets 8.
  listSET_LIST_ITEM_VALUE(&tcb->xEventListItem, (TickType_t)configMAX_PRIORITIES - priority);
  listSET_LIST_ITEM_OWNER(&tcb->xEventListItem, tcb);
  tcb->pxTopOfStack = pxPortInitialiseStack(top, code, parameters);
  tcb->pvPortContext = pvPortCreateTaskContext((TaskHandle_t)tcb, tcb->pcTaskName, (StackType_t *)tcb->pxTopOfStack);
}

static void prvAddNewTaskToReadyList(TCB_t *tcb) {
  taskENTER_CRITICAL();
  uxCurrentNumberOfTasks++;
  if (pxCurrentTCB == NULL || uxCurrentNumberOfTasks == 1) {
    // The first task (again, after every task was deleted): fresh lists.
    pxCurrentTCB = tcb;
    // The count decides, not the null pointer: pxCurrentTCB is also null when all tasks were
    // suspended before the start, and fresh lists would then lose those tasks.
    if (uxCurrentNumberOfTasks == 1) prvInitialiseTaskLists();
  } else if (xSchedulerRunning == pdFALSE && pxCurrentTCB->uxPriority <= tcb->uxPriority) {
    // Before the start the current task is the highest-priority one so far.
    pxCurrentTCB = tcb;
  }
  uxTaskNumber++;
  tcb->uxTCBNumber = uxTaskNumber;
  prvAddTaskToReadyList(tcb);
  // Equal priority does not preempt; the new task waits for its turn at a tick or a yield.
  if (xSchedulerRunning != pdFALSE && pxCurrentTCB->uxPriority < tcb->uxPriority) {
    portYIELD_WITHIN_API();
  }
  taskEXIT_CRITICAL();
}

// The control block lives in task_buffer and nothing is allocated for it here, so both buffers
// must outlive the task. For a task that deletes itself, that lasts until the idle task has taken
// it off the termination list.
TaskHandle_t xTaskCreateStatic(TaskFunction_t code, const char *name, uint32_t stack_depth, void *parameters,
                               UBaseType_t priority, StackType_t *stack_buffer, StaticTask_t *task_buffer) {
  configASSERT(stack_buffer != NULL);
  configASSERT(task_buffer != NULL);
  configASSERT(stack_depth > 17);
  if (stack_buffer == NULL || task_buffer == NULL) return NULL;
  TCB_t *tcb = (TCB_t *)task_buffer;
  prvInitialiseNewTask(tcb, code, name, stack_depth, parameters, priority, stack_buffer);
  prvAddNewTaskToReadyList(tcb);
  return (TaskHandle_t)tcb;
}

static void prvDeleteTCB(TCB_t *tcb) {
  void *context = tcb->pvPortContext;
  // Cleared before the context is released, so pvTaskGetPortContext can't hand out a context that
  // is already gone.
  tcb->pvPortContext = NULL;
  vPortDeleteTaskContext(context);
}

// A null handle means the caller. Another task, or one deleted before the start, is finished here;
// a running task that deletes itself still needs its stack and is left to the idle task.
void vTaskDelete(TaskHandle_t task) {
  BaseType_t deleted_self = pdFALSE;
  TCB_t *tcb;
  taskENTER_CRITICAL();
  tcb = prvGetTCBFromHandle(task);
  configASSERT(tcb != NULL);
  prvRemoveFromStateList(tcb);
  // The task may be queued on an object or on the pending-ready list; left there, a later wake
  // would make a deleted task ready.
  if (listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) (void)uxListRemove(&tcb->xEventListItem);
  uxTaskNumber++;
  if (tcb == pxCurrentTCB && xSchedulerRunning != pdFALSE) {
    // The idle task finishes a task that deletes itself; its context ends
    // when it switches away below.
    vListInsertEnd(&xTasksWaitingTermination, &tcb->xStateListItem);
    uxDeletedTasksWaitingCleanUp++;
    deleted_self = pdTRUE;
    vPortDeleteTaskContext(tcb->pvPortContext);
  } else {
    uxCurrentNumberOfTasks--;
    prvDeleteTCB(tcb);
    // The deleted task may have been the next one due.
    prvResetNextTaskUnblockTime();
    if (tcb == pxCurrentTCB) prvSelectHighestPriorityTask();  // before the start
  }
  if (deleted_self) {
    configASSERT(uxSchedulerSuspended == 0);
    portYIELD_WITHIN_API();
  }
  taskEXIT_CRITICAL();
}

static void prvCheckTasksWaitingTermination(void) {
  // Read without a critical section: while the scheduler runs, other tasks can only raise the
  // count, and the idle task alone lowers it.
  while (uxDeletedTasksWaitingCleanUp > 0) {
    taskENTER_CRITICAL();
    TCB_t *tcb = (TCB_t *)listGET_OWNER_OF_HEAD_ENTRY(&xTasksWaitingTermination);
    (void)uxListRemove(&tcb->xStateListItem);
    uxCurrentNumberOfTasks--;
    uxDeletedTasksWaitingCleanUp--;
    tcb->pvPortContext = NULL;  // its context ended when it switched away
    taskEXIT_CRITICAL();
  }
}

// --- Delays ------------------------------------------------------------------

void vTaskDelay(TickType_t ticks) {
  // A delay of 0 skips the block and simply yields to tasks of the same priority.
  BaseType_t already_yielded = pdFALSE;
  if (ticks > 0) {
    configASSERT(uxSchedulerSuspended == 0);
    vTaskSuspendAll();
    // pdFALSE keeps even a delay of portMAX_DELAY on a delayed list, so it ends after that many
    // ticks instead of turning into an endless wait.
    prvAddCurrentTaskToDelayedList(ticks, pdFALSE);
    already_yielded = xTaskResumeAll();
  }
  // xTaskResumeAll reports whether it has already requested the switch; otherwise the blocked
  // caller must request it itself.
  if (already_yielded == pdFALSE) portYIELD_WITHIN_API();
}

// Counts from the previous wake time rather than from now, so the time spent working does not add
// up as drift. With a previous wake of 100 and an increment of 50, a call at 120 sleeps 30 ticks;
// a call at 160 returns pdFALSE at once. In both cases the stored time becomes 150.
BaseType_t xTaskDelayUntil(TickType_t *previous_wake, TickType_t increment) {
  configASSERT(previous_wake != NULL);
  configASSERT(increment > 0);
  configASSERT(uxSchedulerSuspended == 0);
  BaseType_t should_delay = pdFALSE;
  vTaskSuspendAll();
  const TickType_t now = xTickCount;
  const TickType_t wake = *previous_wake + increment;
  if (now < *previous_wake) {
    // The tick wrapped since the previous wake: delay only if the wake
    // time wrapped too and still lies ahead.
    if (wake < *previous_wake && wake > now) should_delay = pdTRUE;
  } else if (wake < *previous_wake || wake > now) {
    // The tick has not wrapped here, so a wake time that has wrapped also lies ahead. With a
    // 32-bit tick, previous 0xFFFFFFF0, increment 0x20 and now 0xFFFFFFF8 give a wake at 0x10, and
    // wake - now is 0x18.
    should_delay = pdTRUE;
  }
  *previous_wake = wake;
  if (should_delay) prvAddCurrentTaskToDelayedList(wake - now, pdFALSE);
  if (xTaskResumeAll() == pdFALSE) portYIELD_WITHIN_API();
  return should_delay;
}

// Makes a blocked task ready before its time and returns pdFAIL for a task in another state.
BaseType_t xTaskAbortDelay(TaskHandle_t task) {
  TCB_t *tcb = (TCB_t *)task;
  configASSERT(tcb != NULL);
  BaseType_t result = pdFAIL;
  vTaskSuspendAll();
  if (eTaskGetState(task) == eBlocked) {
    result = pdPASS;
    (void)uxListRemove(&tcb->xStateListItem);
    // Suspending the scheduler does not hold off interrupts, and those may unlink the event item,
    // so the test and the removal need the critical section.
    taskENTER_CRITICAL();
    if (listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) {
      (void)uxListRemove(&tcb->xEventListItem);
      // Tells xTaskCheckForTimeOut to report a time-out, even for a wait without limit. A task in
      // a plain delay has no event item and gets no mark.
      tcb->ucDelayAborted = pdTRUE;
    }
    taskEXIT_CRITICAL();
    prvAddTaskToReadyList(tcb);
    // No switch can happen yet; xTaskResumeAll below acts on the flag.
    if (tcb->uxPriority > pxCurrentTCB->uxPriority) xYieldPending = pdTRUE;
  }
  (void)xTaskResumeAll();
  return result;
}

// --- Priorities and state ----------------------------------------------------

UBaseType_t uxTaskPriorityGet(TaskHandle_t task) {
  taskENTER_CRITICAL();
  UBaseType_t p = prvGetTCBFromHandle(task)->uxPriority;
  taskEXIT_CRITICAL();
  return p;
}

UBaseType_t uxTaskPriorityGetFromISR(TaskHandle_t task) {
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  UBaseType_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
  UBaseType_t p = prvGetTCBFromHandle(task)->uxPriority;
  portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
  return p;
}

// Moves a task to another priority, keeping its lists consistent.
void prvChangePriority(TCB_t *tcb, UBaseType_t priority) {
  const UBaseType_t old = tcb->uxPriority;
  // While the in-use bit is set, the item value carries data of an unordered event list and must
  // not be overwritten. uxTaskResetEventItemValue later restores it from the priority then in
  // force.
  if ((listGET_LIST_ITEM_VALUE(&tcb->xEventListItem) & taskEVENT_LIST_ITEM_VALUE_IN_USE) == 0) {
    listSET_LIST_ITEM_VALUE(&tcb->xEventListItem, (TickType_t)configMAX_PRIORITIES - priority);
  }
  if (listIS_CONTAINED_WITHIN(&pxReadyTasksLists[old], &tcb->xStateListItem)) {
    // Removal must use the old priority to find the right ready bit, so uxPriority changes between
    // the two calls.
    prvRemoveFromStateList(tcb);
    tcb->uxPriority = priority;
    prvAddTaskToReadyList(tcb);
  } else {
    // The state list of a blocked or suspended task doesn't depend on priority; the new value
    // counts when the task becomes ready.
    tcb->uxPriority = priority;
  }
}

// Sets the base priority, and the effective one too unless an inherited priority holds it up.
// Example: base 2, inherited 5, new priority 3 stores base 3 and leaves the task running at 5; a
// new priority of 6 raises both.
void vTaskPrioritySet(TaskHandle_t task, UBaseType_t priority) {
  if (priority >= configMAX_PRIORITIES) priority = configMAX_PRIORITIES - 1;
  taskENTER_CRITICAL();
  TCB_t *tcb = prvGetTCBFromHandle(task);
  if (tcb->uxBasePriority != priority) {
    BaseType_t yield = pdFALSE;
    if (priority > tcb->uxBasePriority) {
      // `>=` also yields to a task raised to the caller's own level.
      if (tcb != pxCurrentTCB && priority >= pxCurrentTCB->uxPriority) yield = pdTRUE;
    } else if (tcb == pxCurrentTCB) {
      yield = pdTRUE;  // lowered itself: another task may now come first
    }
    // A task running at an inherited priority keeps it until it gives the
    // mutex back, unless the new base priority is higher still.
    if (tcb->uxBasePriority == tcb->uxPriority || priority > tcb->uxPriority) {
      prvChangePriority(tcb, priority);
    }
    tcb->uxBasePriority = priority;
    if (yield && xSchedulerRunning != pdFALSE) portYIELD_WITHIN_API();
  }
  taskEXIT_CRITICAL();
}

// The state is stored nowhere; it is derived from the lists that hold the task's two items and
// from its notification states.
eTaskState eTaskGetState(TaskHandle_t task) {
  TCB_t *tcb = (TCB_t *)task;
  configASSERT(tcb != NULL);
  if (tcb == pxCurrentTCB) return eRunning;
  taskENTER_CRITICAL();
  const List_t *state_list = listLIST_ITEM_CONTAINER(&tcb->xStateListItem);
  const List_t *event_list = listLIST_ITEM_CONTAINER(&tcb->xEventListItem);
  BaseType_t notify_waiting = pdFALSE;
  for (int i = 0; i < configTASK_NOTIFICATION_ARRAY_ENTRIES; i++) {
    if (tcb->ucNotifyState[i] == taskWAITING_NOTIFICATION) notify_waiting = pdTRUE;
  }
  taskEXIT_CRITICAL();
  // Comes first because a task on the pending-ready list still has its state item on the list
  // where it waited, and would otherwise look blocked.
  if (event_list == &xPendingReadyList) return eReady;
  if (state_list == pxDelayedTaskList || state_list == pxOverflowDelayedTaskList) return eBlocked;
  if (state_list == &xSuspendedTaskList) {
    // Waiting without limit on an object or a notification is blocking.
    if (event_list != NULL || notify_waiting) return eBlocked;
    return eSuspended;
  }
  if (state_list == &xTasksWaitingTermination || state_list == NULL) return eDeleted;
  return eReady;
}

// True only for an explicit suspension. Waiters without a time limit share the suspended list, and
// resuming one of those would end its wait without the event.
static BaseType_t prvTaskIsTaskSuspended(const TCB_t *tcb) {
  if (!listIS_CONTAINED_WITHIN(&xSuspendedTaskList, &tcb->xStateListItem)) return pdFALSE;
  if (listIS_CONTAINED_WITHIN(&xPendingReadyList, &tcb->xEventListItem)) return pdFALSE;
  if (listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) return pdFALSE;
  for (int i = 0; i < configTASK_NOTIFICATION_ARRAY_ENTRIES; i++) {
    if (tcb->ucNotifyState[i] == taskWAITING_NOTIFICATION) return pdFALSE;
  }
  return pdTRUE;
}

// Suspending a blocked task cancels its wait: it leaves the delayed and event lists, and after a
// resume it continues as if the wait had ended.
void vTaskSuspend(TaskHandle_t task) {
  taskENTER_CRITICAL();
  TCB_t *tcb = prvGetTCBFromHandle(task);
  prvRemoveFromStateList(tcb);
  if (listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) (void)uxListRemove(&tcb->xEventListItem);
  vListInsertEnd(&xSuspendedTaskList, &tcb->xStateListItem);
  for (int i = 0; i < configTASK_NOTIFICATION_ARRAY_ENTRIES; i++) {
    // Left as waiting, the task would be woken by the next notification although suspended, and
    // vTaskResume would take it for a blocked one.
    if (tcb->ucNotifyState[i] == taskWAITING_NOTIFICATION) tcb->ucNotifyState[i] = taskNOT_WAITING_NOTIFICATION;
  }
  if (xSchedulerRunning != pdFALSE) prvResetNextTaskUnblockTime();
  if (tcb == pxCurrentTCB) {
    if (xSchedulerRunning != pdFALSE) {
      configASSERT(uxSchedulerSuspended == 0);
      portYIELD_WITHIN_API();
    } else if (listCURRENT_LIST_LENGTH(&xSuspendedTaskList) == uxCurrentNumberOfTasks) {
      // Before the start and with no task left to choose, there is no current task; the next one
      // created takes the place.
      pxCurrentTCB = NULL;
    } else {
      vTaskSwitchContext();
    }
  }
  taskEXIT_CRITICAL();
}

// Suspensions do not nest: one resume undoes several vTaskSuspend calls. A task that is blocked
// rather than suspended is left alone.
void vTaskResume(TaskHandle_t task) {
  TCB_t *tcb = (TCB_t *)task;
  configASSERT(tcb != NULL);
  if (tcb == pxCurrentTCB) return;
  taskENTER_CRITICAL();
  if (prvTaskIsTaskSuspended(tcb)) {
    (void)uxListRemove(&tcb->xStateListItem);
    prvAddTaskToReadyList(tcb);
    if (xSchedulerRunning != pdFALSE && tcb->uxPriority > pxCurrentTCB->uxPriority) portYIELD_WITHIN_API();
  }
  taskEXIT_CRITICAL();
}

// Returns pdTRUE when the interrupt should request a switch on exit.
BaseType_t xTaskResumeFromISR(TaskHandle_t task) {
  TCB_t *tcb = (TCB_t *)task;
  configASSERT(tcb != NULL);
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  BaseType_t yield = pdFALSE;
  UBaseType_t mask = portSET_INTERRUPT_MASK_FROM_ISR();
  if (prvTaskIsTaskSuspended(tcb)) {
    if (uxSchedulerSuspended == 0) {
      if (tcb->uxPriority > pxCurrentTCB->uxPriority) {
        yield = pdTRUE;
        xYieldPending = pdTRUE;
      }
      (void)uxListRemove(&tcb->xStateListItem);
      prvAddTaskToReadyList(tcb);
    } else {
      // The ready lists are off limits while the scheduler is suspended. Once queued here, the
      // task no longer passes prvTaskIsTaskSuspended, so a second call can't insert it twice.
      vListInsertEnd(&xPendingReadyList, &tcb->xEventListItem);
    }
  }
  portCLEAR_INTERRUPT_MASK_FROM_ISR(mask);
  return yield;
}

// --- Scheduler ---------------------------------------------------------------

// Ticks the idle task may sleep through: portMAX_DELAY when no task waits
// with a time-out, 0 when anything else could run.
static TickType_t prvGetExpectedIdleTime(void) {
  if (pxCurrentTCB->uxPriority > tskIDLE_PRIORITY) return 0;
  // More than one ready task at idle priority means another task wants the processor.
  if (listCURRENT_LIST_LENGTH(&pxReadyTasksLists[tskIDLE_PRIORITY]) > 1) return 0;
  // Bit 0 belongs to the idle priority; a higher bit means a more urgent task is ready, though it
  // has not been switched to yet.
  if ((uxTopReadyPriority & ~(UBaseType_t)1u) != 0) return 0;
  // No deadline only when no task waits with a time-out at all: a task may
  // wake at tick 0xFFFFFFFF, which equals portMAX_DELAY.
  if (listLIST_IS_EMPTY(pxDelayedTaskList) && listLIST_IS_EMPTY(pxOverflowDelayedTaskList)) return portMAX_DELAY;
  // With the next wake at 500 and the tick at 480 the answer is 20. If only the overflow list has
  // tasks, the next wake time is portMAX_DELAY, so the sleep ends before the tick wraps.
  return xNextTaskUnblockTime - xTickCount;
}

// Finishes tasks that deleted themselves, gives way to others at idle priority, and otherwise
// sleeps. It must never block, because vTaskSwitchContext needs at least one ready task.
static void prvIdleTask(void *parameters) {
  (void)parameters;
  for (;;) {
    prvCheckTasksWaitingTermination();
    if (listCURRENT_LIST_LENGTH(&pxReadyTasksLists[tskIDLE_PRIORITY]) > 1) {
      taskYIELD();
      continue;
    }
    TickType_t expected = prvGetExpectedIdleTime();
    if (expected >= configEXPECTED_IDLE_TIME_BEFORE_SLEEP) {
      vTaskSuspendAll();
      // Asked again with the scheduler suspended: since the first, cheaper check, an interrupt may
      // have made a task ready or a tick may have passed.
      expected = prvGetExpectedIdleTime();
      if (expected >= configEXPECTED_IDLE_TIME_BEFORE_SLEEP) portSUPPRESS_TICKS_AND_SLEEP(expected);
      (void)xTaskResumeAll();
    }
    vPortIdleWait();
  }
}

// Creates the idle and timer tasks through the normal path, then marks the scheduler as running
// and hands over to the port.
void vTaskStartScheduler(void) {
  StaticTask_t *idle_tcb = NULL;
  StackType_t *idle_stack = NULL;
  uint32_t idle_words = 0;
  vApplicationGetIdleTaskMemory(&idle_tcb, &idle_stack, &idle_words);
  xIdleTaskHandle = xTaskCreateStatic(prvIdleTask, configIDLE_TASK_NAME, idle_words, NULL, tskIDLE_PRIORITY,
                                      idle_stack, idle_tcb);
  BaseType_t ok = xIdleTaskHandle != NULL ? pdPASS : pdFAIL;
  if (ok == pdPASS) ok = xTimerCreateTimerTask();
  configASSERT(ok == pdPASS);
  if (ok != pdPASS) return;
  // Masked so that no tick arrives between setting up the state below and the start of the first
  // task.
  portDISABLE_INTERRUPTS();
  xNextTaskUnblockTime = portMAX_DELAY;
  xSchedulerRunning = pdTRUE;
  xTickCount = configINITIAL_TICK_COUNT;
  portCONFIGURE_TIMER_FOR_RUN_TIME_STATS();
  ulTaskSwitchedInTime = portGET_RUN_TIME_COUNTER_VALUE();
  (void)xPortStartScheduler();
}

void vTaskEndScheduler(void) {
  portDISABLE_INTERRUPTS();
  xSchedulerRunning = pdFALSE;
  vPortEndScheduler();
}

// Stops task switches but not interrupts. Calls nest, each needing its own xTaskResumeAll, and the
// caller must not block in between.
void vTaskSuspendAll(void) {
  portSOFTWARE_BARRIER();
  uxSchedulerSuspended++;
  portMEMORY_BARRIER();
}

// Undoes one vTaskSuspendAll; the outermost call catches up on wakes, ticks and switches that were
// held back. Returns pdTRUE if it requested a switch, so the caller need not yield again.
BaseType_t xTaskResumeAll(void) {
  BaseType_t already_yielded = pdFALSE;
  configASSERT(uxSchedulerSuspended != 0);
  taskENTER_CRITICAL();
  uxSchedulerSuspended--;
  if (uxSchedulerSuspended == 0 && uxCurrentNumberOfTasks > 0) {
    TCB_t *moved = NULL;
    // Both items are unlinked: the event item from this list, the state item from the list where
    // the task had waited.
    while (!listLIST_IS_EMPTY(&xPendingReadyList)) {
      moved = (TCB_t *)listGET_OWNER_OF_HEAD_ENTRY(&xPendingReadyList);
      (void)uxListRemove(&moved->xEventListItem);
      (void)uxListRemove(&moved->xStateListItem);
      prvAddTaskToReadyList(moved);
      if (moved->uxPriority > pxCurrentTCB->uxPriority) xYieldPending = pdTRUE;
    }
    // Tasks moved here may have had a time-out running, so the delayed list's head may have
    // changed.
    if (moved != NULL) prvResetNextTaskUnblockTime();
    TickType_t pended = xPendedTicks;
    while (pended > 0) {
      // The suspend count is already 0, so each call does a full tick and releases tasks in order
      // of their wake times instead of counting the tick as pended again.
      if (xTaskIncrementTick() != pdFALSE) xYieldPending = pdTRUE;
      pended--;
    }
    xPendedTicks = 0;
    if (xYieldPending != pdFALSE && xSchedulerRunning != pdFALSE) {
      already_yielded = pdTRUE;
      portYIELD_WITHIN_API();  // taken when the critical section ends
    }
  }
  taskEXIT_CRITICAL();
  return already_yielded;
}

BaseType_t xTaskGetSchedulerState(void) {
  if (xSchedulerRunning == pdFALSE) return taskSCHEDULER_NOT_STARTED;
  return uxSchedulerSuspended == 0 ? taskSCHEDULER_RUNNING : taskSCHEDULER_SUSPENDED;
}

TickType_t xTaskGetTickCount(void) { return xTickCount; }  // one aligned word: atomic

TickType_t xTaskGetTickCountFromISR(void) {
  portASSERT_IF_INTERRUPT_PRIORITY_INVALID();
  return xTickCount;
}

UBaseType_t uxTaskGetNumberOfTasks(void) { return uxCurrentNumberOfTasks; }
TaskHandle_t xTaskGetCurrentTaskHandle(void) { return (TaskHandle_t)pxCurrentTCB; }
TaskHandle_t xTaskGetIdleTaskHandle(void) { return xIdleTaskHandle; }

char *pcTaskGetName(TaskHandle_t task) {
  TCB_t *tcb = prvGetTCBFromHandle(task);
  configASSERT(tcb != NULL);
  return tcb->pcTaskName;
}

// Counts untouched fill bytes from the low end of the stack, which grows down towards it. 40 such
// bytes with a 4-byte StackType_t give 10.
static configSTACK_DEPTH_TYPE prvTaskCheckFreeStackSpace(const uint8_t *stack_byte) {
  uint32_t count = 0;
  while (*stack_byte == (uint8_t)tskSTACK_FILL_BYTE) {
    stack_byte++;
    count++;
  }
  return (configSTACK_DEPTH_TYPE)(count / sizeof(StackType_t));
}

// The smallest number of free stack words the task has had so far; the nearer to 0, the closer it
// came to running out.
UBaseType_t uxTaskGetStackHighWaterMark(TaskHandle_t task) {
  TCB_t *tcb = prvGetTCBFromHandle(task);
  return prvTaskCheckFreeStackSpace((const uint8_t *)tcb->pxStack);
}

void vTaskSetThreadLocalStoragePointer(TaskHandle_t task, BaseType_t index, void *value) {
  configASSERT(index >= 0 && index < configNUM_THREAD_LOCAL_STORAGE_POINTERS);
  if (index < 0 || index >= configNUM_THREAD_LOCAL_STORAGE_POINTERS) return;
  prvGetTCBFromHandle(task)->pvThreadLocalStoragePointers[index] = value;
}

void *pvTaskGetThreadLocalStoragePointer(TaskHandle_t task, BaseType_t index) {
  if (index < 0 || index >= configNUM_THREAD_LOCAL_STORAGE_POINTERS) return NULL;
  return prvGetTCBFromHandle(task)->pvThreadLocalStoragePointers[index];
}

// The run time of the snapshot being taken: the running task's counter is
// brought up to it, so the counters of one snapshot add up to its total even
// when the run-time clock advances while the lists are walked.
static configRUN_TIME_COUNTER_TYPE ulSnapshotRunTime;

// Appends one entry per task on `list` and returns how many. The scheduler must be suspended, so
// that the list and the running task stay put during the walk.
static UBaseType_t prvListTasksWithinSingleList(TaskStatus_t *out, List_t *list, eTaskState state) {
  UBaseType_t n = 0;
  if (listCURRENT_LIST_LENGTH(list) == 0) return 0;
  for (ListItem_t *item = listGET_HEAD_ENTRY(list); item != (ListItem_t *)listGET_END_MARKER(list);
       item = listGET_NEXT(item)) {
    TCB_t *tcb = (TCB_t *)listGET_LIST_ITEM_OWNER(item);
    TaskStatus_t *s = &out[n++];
    s->xHandle = (TaskHandle_t)tcb;
    s->pcTaskName = tcb->pcTaskName;
    s->xTaskNumber = tcb->uxTCBNumber;
    s->eCurrentState = state;
    if (state == eSuspended && listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) s->eCurrentState = eBlocked;
    // A task that deleted itself can still be pxCurrentTCB until it is switched out, so the
    // deleted state takes precedence over running.
    if (state != eDeleted && tcb == pxCurrentTCB) s->eCurrentState = eRunning;
    else if (state == eSuspended) s->eCurrentState = eTaskGetState((TaskHandle_t)tcb);
    s->uxCurrentPriority = tcb->uxPriority;
    s->uxBasePriority = tcb->uxBasePriority;
    s->ulRunTimeCounter = tcb->ulRunTimeCounter;
    // ulRunTimeCounter is brought up to date only at a switch, so the current stretch is added: a
    // counter of 300, switched in at 1000, with the snapshot at 1040, reports 340.
    if (tcb == pxCurrentTCB) s->ulRunTimeCounter += ulSnapshotRunTime - ulTaskSwitchedInTime;
    s->pxStackBase = tcb->pxStack;
    s->pxTopOfStack = (StackType_t *)tcb->pxTopOfStack;
    s->pxEndOfStack = tcb->pxEndOfStack;
    s->usStackHighWaterMark = prvTaskCheckFreeStackSpace((const uint8_t *)tcb->pxStack);
  }
  return n;
}

// Fills the array or nothing: if it is null or has fewer entries than there are tasks, the result
// and the total are both 0.
UBaseType_t uxTaskGetSystemState(TaskStatus_t *array, UBaseType_t array_size,
                                 configRUN_TIME_COUNTER_TYPE *total_run_time) {
  UBaseType_t n = 0;
  vTaskSuspendAll();
  if (array != NULL && array_size >= uxCurrentNumberOfTasks) {
    ulSnapshotRunTime = portGET_RUN_TIME_COUNTER_VALUE();
    // The decrement sits in the test because p is unsigned; the loop runs from
    // configMAX_PRIORITIES - 1 down to 0.
    for (UBaseType_t p = configMAX_PRIORITIES; p-- > 0;) {
      n += prvListTasksWithinSingleList(&array[n], &pxReadyTasksLists[p], eReady);
    }
    n += prvListTasksWithinSingleList(&array[n], (List_t *)pxDelayedTaskList, eBlocked);
    n += prvListTasksWithinSingleList(&array[n], (List_t *)pxOverflowDelayedTaskList, eBlocked);
    n += prvListTasksWithinSingleList(&array[n], &xTasksWaitingTermination, eDeleted);
    n += prvListTasksWithinSingleList(&array[n], &xSuspendedTaskList, eSuspended);
    if (total_run_time != NULL) *total_run_time = ulSnapshotRunTime;
  } else if (total_run_time != NULL) {
    *total_run_time = 0;
  }
  (void)xTaskResumeAll();
  return n;
}

// --- Port interface ----------------------------------------------------------

BaseType_t xTaskIncrementTick(void) {
  BaseType_t switch_required = pdFALSE;
  if (uxSchedulerSuspended != 0) {
    // The lists may be in use by the code that suspended the scheduler, so the tick is only
    // counted; xTickCount stands still until the resume.
    xPendedTicks++;
    return pdFALSE;
  }
  const TickType_t now = xTickCount + 1;
  xTickCount = now;
  // On the wrap to 0 the current list is empty, as its tasks were due at the latest on the tick
  // before. The overflow list takes its place, and the overflow count lets xTaskCheckForTimeOut
  // notice the wrap.
  if (now == 0) {
    List_t *tmp = pxDelayedTaskList;
    pxDelayedTaskList = pxOverflowDelayedTaskList;
    pxOverflowDelayedTaskList = tmp;
    xNumOfOverflows++;
    prvResetNextTaskUnblockTime();
  }
  if (now >= xNextTaskUnblockTime) {
    for (;;) {
      if (listLIST_IS_EMPTY(pxDelayedTaskList)) {
        xNextTaskUnblockTime = portMAX_DELAY;
        break;
      }
      TCB_t *tcb = (TCB_t *)listGET_OWNER_OF_HEAD_ENTRY(pxDelayedTaskList);
      const TickType_t wake = listGET_LIST_ITEM_VALUE(&tcb->xStateListItem);
      // The list is sorted by wake time, so the first task not yet due ends the search and sets
      // the next unblock time.
      if (now < wake) {
        xNextTaskUnblockTime = wake;
        break;
      }
      (void)uxListRemove(&tcb->xStateListItem);
      // A task still on an event list has timed out; unless it is unlinked, the object could later
      // wake it for a wait it has given up.
      if (listLIST_ITEM_CONTAINER(&tcb->xEventListItem) != NULL) (void)uxListRemove(&tcb->xEventListItem);
      prvAddTaskToReadyList(tcb);
      // Strictly higher: an equal is covered by the time slicing below.
      if (tcb->uxPriority > pxCurrentTCB->uxPriority) switch_required = pdTRUE;
    }
  }
  // Time slicing among the running task's equals.
  if (listCURRENT_LIST_LENGTH(&pxReadyTasksLists[pxCurrentTCB->uxPriority]) > 1) switch_required = pdTRUE;
  // Picks up a switch that was asked for earlier but not carried out.
  if (xYieldPending != pdFALSE) switch_required = pdTRUE;
  return switch_required;
}

void vTaskSwitchContext(void) {
  if (uxSchedulerSuspended != 0) {
    // The request is remembered and xTaskResumeAll carries it out.
    xYieldPending = pdTRUE;
    return;
  }
  xYieldPending = pdFALSE;
  UBaseType_t top;
  portGET_HIGHEST_PRIORITY(top, uxTopReadyPriority);
  // The bit map and the lists must agree, and the idle task keeps at least one list filled.
  configASSERT(listCURRENT_LIST_LENGTH(&pxReadyTasksLists[top]) > 0);
  TCB_t *next;
  // The macro moves the list's own index on by one and wraps past the end, so equals take turns:
  // with A and B ready, successive calls give A, B, A.
  listGET_OWNER_OF_NEXT_ENTRY(next, &pxReadyTasksLists[top]);
  if (next == pxCurrentTCB) return;
  // The run time goes to the task switched out. A switch back to the same
  // task leaves it running, so the clock is read only when the task changes
  // (the snapshot of the run-time statistics brings the running task up to
  // date itself).
  ulTotalRunTime = portGET_RUN_TIME_COUNTER_VALUE();
  // Unsigned subtraction gives the right span even if the run-time clock wrapped once in between.
  pxCurrentTCB->ulRunTimeCounter += ulTotalRunTime - ulTaskSwitchedInTime;
  ulTaskSwitchedInTime = ulTotalRunTime;
  pxCurrentTCB = next;
}

// Moves the count forward after a sleep without ticks. It releases no task and swaps no lists, so
// the jump must not pass the next wake time.
void vTaskStepTick(TickType_t ticks) {
  configASSERT(xNextTaskUnblockTime == portMAX_DELAY || xTickCount + ticks <= xNextTaskUnblockTime);
  xTickCount += ticks;
}

// For the port to call just before it sleeps: a pending wake, switch or tick means there is work
// and the sleep must be dropped.
eSleepModeStatus eTaskConfirmSleepModeStatus(void) {
  if (listCURRENT_LIST_LENGTH(&xPendingReadyList) != 0) return eAbortSleep;
  if (xYieldPending != pdFALSE) return eAbortSleep;
  if (xPendedTicks != 0) return eAbortSleep;
  return eStandardSleep;
}

void *pvTaskGetPortContext(TaskHandle_t task) {
  TCB_t *tcb = prvGetTCBFromHandle(task);
  return tcb ? tcb->pvPortContext : NULL;
}

UBaseType_t uxTaskGetTaskNumber(TaskHandle_t task) {
  TCB_t *tcb = prvGetTCBFromHandle(task);
  return tcb ? tcb->uxTCBNumber : 0;
}
