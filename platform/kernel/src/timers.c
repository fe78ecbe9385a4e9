// Software timers and the timer-service task (timers.h).
//
// Active timers sit on a list sorted by expiry tick. Expiry ticks are
// absolute and wrap with the tick count, so there are two lists: timers due
// before the tick count wraps, and timers due after it. When the task sees
// the tick count wrap it serves everything left on the first list and swaps
// the two. This keeps every period up to the full tick range exact, without
// signed-difference tricks that would halve it.
//
// The task's loop: serve every timer due by now, then take one command,
// waiting at most until the next expiry, serve what fell due meanwhile and
// apply the command. Expired timers are thus always served before any
// command the task has not applied yet.
#include <string.h>

#include "FreeRTOS.h"
#include "kernel_private.h"
#include "list.h"
#include "queue.h"
#include "task.h"
#include "timers.h"

// "TIMR": marks a live timer.
#define TIMER_CHECK_VALUE 0x54494D52u

// Pended function calls use negative command numbers.
#define tmrCOMMAND_EXECUTE_CALLBACK ((BaseType_t)-1)

struct tmrTimerControl {
  uint32_t check;
  ListItem_t item;  // value: the expiry tick; on an active list while running
  TickType_t period;
  TimerCallbackFunction_t callback;
  void *timer_id;
  const char *name;
  BaseType_t auto_reload;
};
typedef struct tmrTimerControl Timer_t;

_Static_assert(sizeof(Timer_t) <= sizeof(StaticTimer_t), "StaticTimer_t is too small for the timer");

typedef struct {
  BaseType_t command;
  union {
    struct {
      Timer_t *timer;
      TickType_t value;
    } timer;
    struct {
      PendedFunction_t function;
      void *parameter1;
      uint32_t parameter2;
    } call;
  } u;
} TimerMessage_t;

// The service's state. The queue is made on first use (a timer created, a
// call pended, or the task started), so commands posted before the
// scheduler starts wait in it.
static List_t active_lists[2];
static List_t *current_list;   // due before the tick count wraps
static List_t *overflow_list;  // due after it
static TickType_t last_time;
static QueueHandle_t command_queue;
static StaticQueue_t command_queue_block;
static uint8_t command_queue_storage[configTIMER_QUEUE_LENGTH * sizeof(TimerMessage_t)];
static TaskHandle_t service_task;

static Timer_t *checked(TimerHandle_t timer) {
  configASSERT(timer != NULL);
  configASSERT(timer->check == TIMER_CHECK_VALUE);
  return timer;
}

static void ensure_service_state(void) {
  taskENTER_CRITICAL();
  if (command_queue == NULL) {
    vListInitialise(&active_lists[0]);
    vListInitialise(&active_lists[1]);
    current_list = &active_lists[0];
    overflow_list = &active_lists[1];
    command_queue = xQueueCreateStatic(configTIMER_QUEUE_LENGTH, sizeof(TimerMessage_t), command_queue_storage,
                                       &command_queue_block);
  }
  taskEXIT_CRITICAL();
}

// Puts the timer on the list for `expiry`. Returns pdTRUE instead when that
// time has already passed: `now` and `reference` (the tick `expiry` was
// counted from) tell whether `expiry` lies behind us.
static BaseType_t insert_active(Timer_t *timer, TickType_t expiry, TickType_t now, TickType_t reference) {
  listSET_LIST_ITEM_VALUE(&timer->item, expiry);
  if (expiry <= now) {
    // Either due already, or `expiry` wrapped past the tick range.
    if ((TickType_t)(now - reference) >= timer->period) return pdTRUE;
    vListInsert(overflow_list, &timer->item);
  } else {
    // The tick count wrapped after `reference` but `expiry` did not.
    if (now < reference && expiry >= reference) return pdTRUE;
    vListInsert(current_list, &timer->item);
  }
  return pdFALSE;
}

// Serves one expired timer: re-arms an auto-reloading one (calling back for
// every period already missed), then calls back.
static void serve_expired(Timer_t *timer, TickType_t now) {
  TickType_t expiry = listGET_LIST_ITEM_VALUE(&timer->item);
  (void)uxListRemove(&timer->item);
  if (timer->auto_reload) {
    while (insert_active(timer, expiry + timer->period, now, expiry)) {
      expiry += timer->period;
      timer->callback(timer);
    }
  }
  timer->callback(timer);
}

// The tick count wrapped: everything on the current list is due.
static void switch_lists(void) {
  while (!listLIST_IS_EMPTY(current_list)) {
    serve_expired((Timer_t *)listGET_OWNER_OF_HEAD_ENTRY(current_list), portMAX_DELAY);
  }
  List_t *swap = current_list;
  current_list = overflow_list;
  overflow_list = swap;
}

static TickType_t sample_time(void) {
  TickType_t now = xTaskGetTickCount();
  if (now < last_time) switch_lists();
  last_time = now;
  return now;
}

static void apply(const TimerMessage_t *message) {
  if (message->command == tmrCOMMAND_EXECUTE_CALLBACK) {
    message->u.call.function(message->u.call.parameter1, message->u.call.parameter2);
    return;
  }
  Timer_t *timer = checked(message->u.timer.timer);
  if (listLIST_ITEM_CONTAINER(&timer->item) != NULL) (void)uxListRemove(&timer->item);
  TickType_t now = sample_time();
  switch (message->command) {
    case tmrCOMMAND_CHANGE_PERIOD:
      timer->period = message->u.timer.value;
      configASSERT(timer->period > 0);
      (void)insert_active(timer, now + timer->period, now, now);
      break;
    case tmrCOMMAND_STOP:
      break;
    case tmrCOMMAND_DELETE:
      timer->check = 0;
      break;
    default:
      configASSERT(0);
  }
}

// Serves every timer due by now; returns the time it looked last.
static TickType_t serve_due_timers(void) {
  TickType_t now = sample_time();
  while (!listLIST_IS_EMPTY(current_list) && listGET_ITEM_VALUE_OF_HEAD_ENTRY(current_list) <= now) {
    serve_expired((Timer_t *)listGET_OWNER_OF_HEAD_ENTRY(current_list), now);
    now = sample_time();
  }
  return now;
}

static TickType_t ticks_to_next_expiry(TickType_t now) {
  if (!listLIST_IS_EMPTY(current_list)) {
    TickType_t wait = listGET_ITEM_VALUE_OF_HEAD_ENTRY(current_list) - now;
    return wait == portMAX_DELAY ? wait - 1 : wait;  // a finite wait, however long
  }
  if (!listLIST_IS_EMPTY(overflow_list)) return (TickType_t)0 - now;  // until the tick count wraps
  return portMAX_DELAY;
}

static void timer_service_task(void *parameter) {
  (void)parameter;
  for (;;) {
    TickType_t now = serve_due_timers();
    TimerMessage_t message;
    if (xQueueReceive(command_queue, &message, ticks_to_next_expiry(now)) == pdPASS) {
      // A timer that fell due while the command waited is served first.
      (void)serve_due_timers();
      apply(&message);
    }
  }
}

BaseType_t xTimerCreateTimerTask(void) {
  ensure_service_state();
  StaticTask_t *tcb = NULL;
  StackType_t *stack = NULL;
  uint32_t stack_words = 0;
  vApplicationGetTimerTaskMemory(&tcb, &stack, &stack_words);
  service_task = xTaskCreateStatic(timer_service_task, configTIMER_SERVICE_TASK_NAME, stack_words, NULL,
                                   configTIMER_TASK_PRIORITY, stack, tcb);
  configASSERT(service_task != NULL);
  return service_task != NULL ? pdPASS : pdFAIL;
}

void vTimerResetState(void) {
  memset(active_lists, 0, sizeof(active_lists));
  current_list = NULL;
  overflow_list = NULL;
  last_time = 0;
  command_queue = NULL;
  memset(&command_queue_block, 0, sizeof(command_queue_block));
  service_task = NULL;
}

TimerHandle_t xTimerCreateStatic(const char *name, TickType_t period, BaseType_t auto_reload, void *timer_id,
                                 TimerCallbackFunction_t callback, StaticTimer_t *timer_block) {
  configASSERT(timer_block != NULL);
  configASSERT(period > 0);
  configASSERT(callback != NULL);
  ensure_service_state();
  Timer_t *timer = (Timer_t *)timer_block;
  memset(timer, 0, sizeof(*timer));
  vListInitialiseItem(&timer->item);
  listSET_LIST_ITEM_OWNER(&timer->item, timer);
  timer->period = period;
  timer->callback = callback;
  timer->timer_id = timer_id;
  timer->name = name;
  timer->auto_reload = auto_reload != pdFALSE;
  timer->check = TIMER_CHECK_VALUE;
  return timer;
}

static BaseType_t post(const TimerMessage_t *message, TickType_t ticks) {
  if (xTaskGetSchedulerState() != taskSCHEDULER_RUNNING) ticks = 0;
  return xQueueSendToBack(command_queue, message, ticks);
}

BaseType_t xTimerGenericCommand(TimerHandle_t timer, BaseType_t command, TickType_t value, BaseType_t *woken,
                                TickType_t ticks) {
  (void)woken;  // only interrupts report a woken task; commands come from tasks
  configASSERT(command == tmrCOMMAND_STOP || command == tmrCOMMAND_CHANGE_PERIOD || command == tmrCOMMAND_DELETE);
  TimerMessage_t message = {.command = command, .u.timer = {.timer = checked(timer), .value = value}};
  return post(&message, ticks);
}

void *pvTimerGetTimerID(TimerHandle_t timer) { return checked(timer)->timer_id; }

BaseType_t xTimerPendFunctionCall(PendedFunction_t function, void *parameter1, uint32_t parameter2,
                                  TickType_t ticks) {
  configASSERT(function != NULL);
  ensure_service_state();
  TimerMessage_t message = {.command = tmrCOMMAND_EXECUTE_CALLBACK,
                            .u.call = {.function = function, .parameter1 = parameter1, .parameter2 = parameter2}};
  return post(&message, ticks);
}

BaseType_t xTimerPendFunctionCallFromISR(PendedFunction_t function, void *parameter1, uint32_t parameter2,
                                         BaseType_t *woken) {
  configASSERT(function != NULL);
  // The queue exists once the scheduler runs (the service task made it).
  configASSERT(command_queue != NULL);
  TimerMessage_t message = {.command = tmrCOMMAND_EXECUTE_CALLBACK,
                            .u.call = {.function = function, .parameter1 = parameter1, .parameter2 = parameter2}};
  return xQueueSendToBackFromISR(command_queue, &message, woken);
}
