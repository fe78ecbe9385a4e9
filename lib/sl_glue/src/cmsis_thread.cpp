// CMSIS threads over VunoThread.
//
// osThreadNew hands out an adapter {thread, callback, context}, while
// osThreadGetId gives the calling thread's own id; the vendor driver mixes
// the two (its command engine suspends itself by its id and is then
// terminated through its adapter). Every live adapter is therefore kept in a
// list, so that either value finds the same thread.
//
// Terminate must end a thread wherever it is, also suspended or blocked in a
// wait, so it does not wait for the CMSIS function to return: the runtime's
// vuno_thread_terminate hands it to "Init"'s scrubber; once it is Stopped
// the record can go.
#include "cmsis_os2.h"

#include "FreeRTOS.h"
#include "task.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace {

constexpr uint32_t kDefaultStackSize = 1024;  // bytes

}  // namespace

struct VunoThreadAdapter {
  VunoThread *thread;
  osThreadFunc_t callback;
  void *context;
  VunoThreadAdapter *next;  // the list of live adapters
};

namespace {

VunoThreadAdapter *live_adapters = nullptr;

void list_add(VunoThreadAdapter *adapter) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  adapter->next = live_adapters;
  live_adapters = adapter;
  __vuno_critical_exit(info);
}

// The adapter that is `id` or whose thread has the id `id`; null if none.
// Unlinks it when asked.
VunoThreadAdapter *list_find(osThreadId_t id, bool unlink) {
  const __VunoCriticalInfo info = __vuno_critical_enter();
  VunoThreadAdapter **link = &live_adapters;
  while (*link != nullptr && *link != id && vuno_thread_get_id((*link)->thread) != id) link = &(*link)->next;
  VunoThreadAdapter *found = *link;
  if (found != nullptr && unlink) *link = found->next;
  __vuno_critical_exit(info);
  return found;
}

}  // namespace

extern "C" {

// The body of every thread osThreadNew makes.
int32_t vuno_cmsis_thread_callback(void *context) {
  VunoThreadAdapter *adapter = static_cast<VunoThreadAdapter *>(context);
  adapter->callback(adapter->context);
  return 0;
}

osThreadId_t osThreadNew(osThreadFunc_t func, void *argument, const osThreadAttr_t *attr) {
  const char *name = attr != nullptr ? attr->name : nullptr;
  const uint32_t stack_size = attr != nullptr && attr->stack_size != 0 ? attr->stack_size : kDefaultStackSize;
  VunoThreadAdapter *adapter = static_cast<VunoThreadAdapter *>(memmgr_malloc(sizeof(VunoThreadAdapter)));
  adapter->callback = func;
  adapter->context = argument;
  adapter->thread = vuno_thread_alloc_ex(name, stack_size, vuno_cmsis_thread_callback, adapter);
  if (attr != nullptr && attr->priority != osPriorityNone) {
    vuno_thread_set_priority(adapter->thread, static_cast<VunoThreadPriority>(attr->priority));
  }
  list_add(adapter);
  vuno_thread_start(adapter->thread);
  return adapter;
}

osThreadId_t osThreadGetId(void) { return vuno_thread_get_current_id(); }

osStatus_t osThreadSuspend(osThreadId_t thread_id) {
  if (thread_id == nullptr) return osErrorParameter;
  VunoThreadAdapter *adapter = list_find(thread_id, false);
  vuno_thread_suspend(adapter != nullptr ? vuno_thread_get_id(adapter->thread) : thread_id);
  return osOK;
}

osStatus_t osThreadTerminate(osThreadId_t thread_id) {
  if (thread_id == nullptr) return osErrorParameter;
  VunoThreadAdapter *adapter = list_find(thread_id, false);
  if (adapter == nullptr) return osErrorParameter;
  // The caller would free the stack it runs on.
  vuno_check(vuno_thread_get_id(adapter->thread) != vuno_thread_get_current_id());
  if (list_find(thread_id, true) == nullptr) return osErrorParameter;  // ended meanwhile
  vuno_thread_terminate(adapter->thread);
  vuno_thread_join(adapter->thread);
  vuno_thread_free(adapter->thread);
  memmgr_free(adapter);
  return osOK;
}

}  // extern "C"
