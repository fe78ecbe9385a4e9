// Thread list (see vuno/thread_list.h): an insertion-ordered array of item
// pointers plus a map from task handle to item. The refresh runs with the
// scheduler suspended, so the kernel's task records cannot change under it;
// it copies every text it keeps.
#include "vuno/thread_list.h"

#include <string.h>

#include <new>

#include "FreeRTOS.h"
#include "task.h"
#include "containers/array.h"
#include "containers/hash_dict.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/heap.h"
#include "vuno/heap_allocator.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

struct VunoThreadList {
  containers::Array<VunoThreadListItem *, vuno::HeapAllocator> items;
  containers::HashDict<void *, VunoThreadListItem *, vuno::HeapAllocator> search;
  uint32_t runtime_previous;
  uint32_t runtime_current;
  uint32_t isr_previous;
  uint32_t isr_current;
};

namespace {

constexpr float kImplausibleLoad = 200.0f;

void copy_text(char *to, const char *from) {
  if (from == nullptr) from = "";
  strncpy(to, from, VUNO_THREAD_LIST_TEXT_SIZE - 1);
  to[VUNO_THREAD_LIST_TEXT_SIZE - 1] = '\0';
}

float load_of(const VunoThreadListItem *item, uint32_t runtime_delta) {
  if (item->counter_previous == 0 || item->counter_current == 0) return 0.0f;
  const uint32_t delta = item->counter_current - item->counter_previous;
  if (delta == 0) return 0.0f;
  const float cpu = static_cast<float>(delta) / static_cast<float>(runtime_delta) * 100.0f;
  return cpu > kImplausibleLoad ? 0.0f : cpu;
}

}  // namespace

extern "C" {

VunoThreadList *vuno_thread_list_alloc(void) {
  VunoThreadList *list = static_cast<VunoThreadList *>(memmgr_malloc(sizeof(VunoThreadList)));
  new (list) VunoThreadList{};
  return list;
}

void vuno_thread_list_free(VunoThreadList *list) {
  vuno_check(list != nullptr);
  for (VunoThreadListItem *item : list->items) memmgr_free(item);
  list->~VunoThreadList();
  memmgr_free(list);
}

size_t vuno_thread_list_size(VunoThreadList *list) {
  vuno_check(list != nullptr);
  return list->items.size();
}

VunoThreadListItem *vuno_thread_list_get_at(VunoThreadList *list, size_t position) {
  vuno_check(list != nullptr);
  vuno_check(position < list->items.size());
  return list->items[position];
}

VunoThreadListItem *vuno_thread_list_get_or_insert(VunoThreadList *list, VunoThreadId thread) {
  vuno_check(list != nullptr);
  VunoThreadListItem **found = list->search.get(thread);
  if (found != nullptr) return *found;
  VunoThreadListItem *item = static_cast<VunoThreadListItem *>(memmgr_malloc(sizeof(VunoThreadListItem)));
  // The handle is the item's key in the map: set at once, so that dropping
  // the item always finds its map entry.
  item->thread = thread;
  list->items.push_back(item);
  list->search.set(thread, item);
  return item;
}

void vuno_thread_list_process(VunoThreadList *list, uint32_t runtime, uint32_t tick) {
  vuno_assert(list != nullptr);
  list->runtime_previous = list->runtime_current;
  list->runtime_current = runtime;
  list->isr_previous = list->isr_current;
  list->isr_current = vuno_hal_interrupt_get_time_in_isr_total();
  const uint32_t runtime_delta = list->runtime_current - list->runtime_previous;
  size_t position = 0;
  while (position < list->items.size()) {
    VunoThreadListItem *item = list->items[position];
    if (item->tick != tick) {  // the task no longer exists
      list->search.erase(item->thread);
      list->items.erase_at(position);
      memmgr_free(item);
      continue;
    }
    item->cpu = load_of(item, runtime_delta);
    position++;
  }
}

float vuno_thread_list_get_isr_time(VunoThreadList *list) {
  vuno_check(list != nullptr);
  const uint32_t runtime_delta = list->runtime_current - list->runtime_previous;
  // Without run time to compare against the share is 0, not a division by
  // zero.
  if (runtime_delta == 0) return 0.0f;
  return static_cast<float>(list->isr_current - list->isr_previous) / static_cast<float>(runtime_delta);
}

bool vuno_thread_enumerate(VunoThreadList *list) {
  vuno_check(list != nullptr);
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vTaskSuspendAll();
  const uint32_t tick = xTaskGetTickCount();
  const UBaseType_t count = uxTaskGetNumberOfTasks();
  TaskStatus_t *states = static_cast<TaskStatus_t *>(memmgr_calloc(count, sizeof(TaskStatus_t)));
  uint32_t runtime = 0;
  const UBaseType_t filled = uxTaskGetSystemState(states, count, &runtime);
  for (UBaseType_t i = 0; i < filled; i++) {
    const TaskStatus_t &state = states[i];
    VunoThreadListItem *item = vuno_thread_list_get_or_insert(list, state.xHandle);
    item->thread = state.xHandle;
    copy_text(item->app_id, vuno_thread_get_appid(state.xHandle));
    copy_text(item->name, state.pcTaskName);
    item->priority = static_cast<uint8_t>(state.uxCurrentPriority);
    item->stack_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(state.pxStackBase));
    const size_t heap = memmgr_heap_get_thread_memory(state.xHandle);
    item->heap = heap == static_cast<size_t>(-1) ? 0 : static_cast<uint32_t>(heap);
    item->stack_size = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(state.pxEndOfStack) -
                                             reinterpret_cast<uintptr_t>(state.pxStackBase)) +
                       4u;
    item->stack_min_free = vuno_thread_get_stack_space(state.xHandle);
    item->state = vuno_thread_state_name(state.eCurrentState);
    item->counter_previous = item->counter_current;
    item->counter_current = state.ulRunTimeCounter;
    item->tick = tick;
  }
  memmgr_free(states);
  vuno_thread_list_process(list, runtime, tick);
  (void)xTaskResumeAll();
  return true;
}

}  // extern "C"
