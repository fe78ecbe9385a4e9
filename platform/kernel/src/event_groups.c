// Event groups (event_groups.h).
//
// Waiters are kept unordered: a set must look at every waiter anyway,
// because each waits for its own bits. Each waiter's event item holds the
// bits it waits for plus its options in the top byte; the set stores the
// bits that woke it there instead, so the woken task reads its result
// without touching the group again. A set may wake many tasks, so it runs
// with the scheduler suspended rather than with interrupts masked: the walk
// is as long as the list, and interrupts never touch a group directly
// (their set and clear run on the timer-service task).
#include <string.h>

#include "FreeRTOS.h"
#include "event_groups.h"
#include "kernel_private.h"
#include "task.h"
#include "timers.h"

// "EVGR": marks a live event group.
#define EVENT_GROUP_CHECK_VALUE 0x45564752u

// The top byte of an event item: the wait options and the wake reason.
#define eventCLEAR_EVENTS_ON_EXIT_BIT 0x01000000UL
#define eventUNBLOCKED_DUE_TO_BIT_SET 0x02000000UL
#define eventWAIT_FOR_ALL_BITS 0x04000000UL
#define eventEVENT_BITS_CONTROL_BYTES 0xFF000000UL

struct EventGroupDef_t {
  uint32_t check;
  EventBits_t bits;
  List_t waiters;
};
typedef struct EventGroupDef_t EventGroup_t;

_Static_assert(sizeof(EventGroup_t) <= sizeof(StaticEventGroup_t),
               "StaticEventGroup_t is too small for the event group");

static EventGroup_t *checked(EventGroupHandle_t group) {
  configASSERT(group != NULL);
  configASSERT(group->check == EVENT_GROUP_CHECK_VALUE);
  return group;
}

static BaseType_t condition_met(EventBits_t current, EventBits_t wanted, BaseType_t wait_for_all) {
  return wait_for_all ? (current & wanted) == wanted : (current & wanted) != 0;
}

EventGroupHandle_t xEventGroupCreateStatic(StaticEventGroup_t *group_block) {
  configASSERT(group_block != NULL);
  EventGroup_t *g = (EventGroup_t *)group_block;
  memset(g, 0, sizeof(*g));
  vListInitialise(&g->waiters);
  g->check = EVENT_GROUP_CHECK_VALUE;
  return g;
}

void vEventGroupDelete(EventGroupHandle_t group) {
  EventGroup_t *g = checked(group);
  vTaskSuspendAll();
  while (!listLIST_IS_EMPTY(&g->waiters)) {
    vTaskRemoveFromUnorderedEventList(listGET_HEAD_ENTRY(&g->waiters), eventUNBLOCKED_DUE_TO_BIT_SET);
  }
  g->check = 0;
  (void)xTaskResumeAll();
}

EventBits_t xEventGroupSetBits(EventGroupHandle_t group, EventBits_t bits) {
  EventGroup_t *g = checked(group);
  configASSERT((bits & eventEVENT_BITS_CONTROL_BYTES) == 0);
  vTaskSuspendAll();
  g->bits |= bits;
  EventBits_t to_clear = 0;
  ListItem_t const *end = listGET_END_MARKER(&g->waiters);
  ListItem_t *item = listGET_HEAD_ENTRY(&g->waiters);
  while (item != end) {
    ListItem_t *next = listGET_NEXT(item);
    EventBits_t value = listGET_LIST_ITEM_VALUE(item);
    EventBits_t wanted = value & ~eventEVENT_BITS_CONTROL_BYTES;
    if (condition_met(g->bits, wanted, (value & eventWAIT_FOR_ALL_BITS) != 0)) {
      if (value & eventCLEAR_EVENTS_ON_EXIT_BIT) to_clear |= wanted;
      vTaskRemoveFromUnorderedEventList(item, g->bits | eventUNBLOCKED_DUE_TO_BIT_SET);
    }
    item = next;
  }
  g->bits &= ~to_clear;
  EventBits_t result = g->bits;
  (void)xTaskResumeAll();
  return result;
}

EventBits_t xEventGroupClearBits(EventGroupHandle_t group, EventBits_t bits) {
  EventGroup_t *g = checked(group);
  configASSERT((bits & eventEVENT_BITS_CONTROL_BYTES) == 0);
  taskENTER_CRITICAL();
  EventBits_t before = g->bits;
  g->bits &= ~bits;
  taskEXIT_CRITICAL();
  return before;
}

EventBits_t xEventGroupWaitBits(EventGroupHandle_t group, EventBits_t bits, BaseType_t clear_on_exit,
                                BaseType_t wait_for_all, TickType_t ticks) {
  EventGroup_t *g = checked(group);
  configASSERT((bits & eventEVENT_BITS_CONTROL_BYTES) == 0);
  configASSERT(bits != 0);
  configASSERT(!(xTaskGetSchedulerState() == taskSCHEDULER_SUSPENDED && ticks != 0));

  vTaskSuspendAll();
  EventBits_t current = g->bits;
  if (condition_met(current, bits, wait_for_all)) {
    if (clear_on_exit) g->bits &= ~bits;
    (void)xTaskResumeAll();
    return current;
  }
  if (ticks == 0) {
    (void)xTaskResumeAll();
    return current;
  }
  EventBits_t options = 0;
  if (clear_on_exit) options |= eventCLEAR_EVENTS_ON_EXIT_BIT;
  if (wait_for_all) options |= eventWAIT_FOR_ALL_BITS;
  vTaskPlaceOnUnorderedEventList(&g->waiters, bits | options, ticks);
  if (!xTaskResumeAll()) portYIELD_WITHIN_API();

  EventBits_t result = uxTaskResetEventItemValue();
  if ((result & eventUNBLOCKED_DUE_TO_BIT_SET) == 0) {
    // Timed out. The bits may have become right since; report what is
    // there and clear as a satisfied wait would.
    taskENTER_CRITICAL();
    result = g->bits;
    if (condition_met(result, bits, wait_for_all) && clear_on_exit) g->bits &= ~bits;
    taskEXIT_CRITICAL();
  }
  return result & ~eventEVENT_BITS_CONTROL_BYTES;
}

EventBits_t xEventGroupGetBitsFromISR(EventGroupHandle_t group) {
  EventGroup_t *g = checked(group);
  UBaseType_t saved = portSET_INTERRUPT_MASK_FROM_ISR();
  EventBits_t bits = g->bits;
  portCLEAR_INTERRUPT_MASK_FROM_ISR(saved);
  return bits;
}

BaseType_t xEventGroupSetBitsFromISR(EventGroupHandle_t group, EventBits_t bits, BaseType_t *woken) {
  (void)checked(group);
  configASSERT((bits & eventEVENT_BITS_CONTROL_BYTES) == 0);
  return xTimerPendFunctionCallFromISR(vEventGroupSetBitsCallback, group, bits, woken);
}

BaseType_t xEventGroupClearBitsFromISR(EventGroupHandle_t group, EventBits_t bits) {
  (void)checked(group);
  configASSERT((bits & eventEVENT_BITS_CONTROL_BYTES) == 0);
  return xTimerPendFunctionCallFromISR(vEventGroupClearBitsCallback, group, bits, NULL);
}

void vEventGroupSetBitsCallback(void *group, uint32_t bits) { (void)xEventGroupSetBits(group, bits); }

void vEventGroupClearBitsCallback(void *group, uint32_t bits) { (void)xEventGroupClearBits(group, bits); }
