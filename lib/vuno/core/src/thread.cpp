// Threads (see vuno/thread.h).
//
// The record starts with the kernel's static control block, so the task
// handle is the record's address and a VunoThreadId converts to the thread
// without a look-up. Finished threads cannot delete their own task and free
// themselves (the task would free the memory it runs on), so the body
// wrapper hands them to "Init" through the scrub queue; a full queue (more
// than 8 finished threads waiting) makes finishing threads wait, which is
// the back-pressure that keeps "Init" from falling behind without limit.
#include "vuno/thread.h"

#include <string.h>

#include "FreeRTOS.h"
#include "task.h"
#include "cpu.h"
#include "kernel_calls.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/string.h"

namespace {

constexpr BaseType_t kThreadSlot = 2;        // thread-local slot of the record
constexpr UBaseType_t kFlagsIndex = 1;       // notification word of the flags
constexpr uint32_t kMaxStackSize = 0x3FFFC;  // bytes
constexpr uint32_t kScrubQueueLength = 8;

struct VunoThreadStdout {
  VunoThreadStdoutWriteCallback write_callback;
  VunoString *buffer;  // the pending line
  void *context;
};

struct VunoThreadStdin {
  VunoThreadStdinReadCallback read_callback;
  VunoString *unread_buffer;  // bytes handed back for the next read
  void *context;
};

VunoMessageQueue *vuno_thread_scrub_message_queue = nullptr;

}  // namespace

struct VunoThread {
  StaticTask_t container;
  StackType_t *stack_buffer;
  volatile uint8_t state;
  int32_t ret;
  VunoThreadCallback callback;
  void *context;
  VunoThreadStateCallback state_callback;
  void *state_context;
  VunoThreadSignalCallback signal_callback;
  void *signal_context;
  char *name;
  char *appid;
  uint8_t priority;
  uint32_t stack_size;
  uint32_t heap_size;
  VunoThreadStdout output;
  VunoThreadStdin input;
  bool is_service;
  bool heap_trace_enabled;
};

static_assert(offsetof(VunoThread, container) == 0, "the task handle is the thread's address");

namespace {

void set_state(VunoThread *thread, VunoThreadState state) {
  thread->state = state;
  if (thread->state_callback != nullptr) thread->state_callback(thread, state, thread->state_context);
}

VunoThread *thread_of_task(TaskHandle_t task) {
  return static_cast<VunoThread *>(pvTaskGetThreadLocalStoragePointer(task, kThreadSlot));
}

VunoThread *current_thread_checked() {
  VunoThread *thread = vuno_thread_get_current();
  vuno_check(thread != nullptr);
  return thread;
}

void stdout_send(VunoThread *thread, const char *data, size_t size) {
  if (size == 0) return;
  if (thread->output.write_callback != nullptr) {
    thread->output.write_callback(data, size, thread->output.context);
  } else {
    vuno_log_tx(reinterpret_cast<const uint8_t *>(data), size);
  }
}

void stdout_flush(VunoThread *thread) {
  VunoString *line = thread->output.buffer;
  if (vuno_string_empty(line)) return;
  stdout_send(thread, vuno_string_get_cstr(line), vuno_string_size(line));
  vuno_string_reset(line);
}

char *copy_text(const char *text) { return text == nullptr ? nullptr : memmgr_strdup(text); }

void initialise_record(VunoThread *thread) {
  thread->output.buffer = vuno_string_alloc();
  thread->input.unread_buffer = vuno_string_alloc();
  thread->priority = VunoThreadPriorityNormal;
  thread->state = VunoThreadStateStopped;
  const char *appid = "driver";
  VunoThread *creator = nullptr;
  if (vuno_scheduler_started()) {
    creator = vuno_thread_get_current();
    appid = creator != nullptr && creator->appid != nullptr ? creator->appid : "unknown";
  }
  // The track mode decides also for threads made before the scheduler
  // starts: All traces them, Tree has no creating thread to copy from.
  bool trace = false;
  switch (vuno_hal_memory_get_heap_track_mode()) {
    case VunoHalMemoryHeapTrackModeAll:
      trace = true;
      break;
    case VunoHalMemoryHeapTrackModeTree:
      trace = creator != nullptr && creator->heap_trace_enabled;
      break;
    default:
      break;
  }
  thread->appid = memmgr_strdup(appid);
  thread->heap_trace_enabled = trace;
}

void thread_body(void *parameter) {
  VunoThread *thread = static_cast<VunoThread *>(parameter);
  vuno_check(thread != nullptr);
  vuno_check(pvTaskGetThreadLocalStoragePointer(nullptr, kThreadSlot) == nullptr);
  vTaskSetThreadLocalStoragePointer(nullptr, kThreadSlot, thread);
  vuno_check(thread->state == VunoThreadStateStarting);
  set_state(thread, VunoThreadStateRunning);
  if (thread->heap_trace_enabled) memmgr_heap_enable_thread_trace(thread);

  thread->ret = thread->callback(thread->context);

  if (thread->is_service) vuno_crash("Service threads MUST NOT return");
  if (thread->heap_trace_enabled) {
    vuno_delay_ms(33);
    thread->heap_size = static_cast<uint32_t>(memmgr_heap_get_thread_memory(thread));
    const char *name = thread->name != nullptr ? thread->name : "Thread";
    vuno_log_print_format(thread->heap_size != 0 ? VunoLogLevelError : VunoLogLevelInfo, "VunoThread",
                          "%s allocation balance: %zu", name, static_cast<size_t>(thread->heap_size));
    memmgr_heap_disable_thread_trace(thread);
  }
  vuno_check(thread->state == VunoThreadStateRunning);
  stdout_flush(thread);
  set_state(thread, VunoThreadStateStopping);
  vuno_check(vuno_message_queue_put(vuno_thread_scrub_message_queue, &thread, VunoWaitForever) == VunoStatusOk);
  vTaskSuspend(nullptr);
  vuno_crash("You are doing it wrong");
}

}  // namespace

extern "C" {

void vuno_thread_init(void) {
  vuno_thread_scrub_message_queue = vuno_message_queue_alloc(kScrubQueueLength, sizeof(VunoThread *));
}

VunoThread *vuno_thread_alloc(void) {
  VunoThread *thread = static_cast<VunoThread *>(memmgr_malloc(sizeof(VunoThread)));
  initialise_record(thread);
  return thread;
}

VunoThread *vuno_thread_alloc_ex(const char *name, uint32_t stack_size, VunoThreadCallback callback,
                                 void *context) {
  VunoThread *thread = vuno_thread_alloc();
  vuno_thread_set_name(thread, name);
  vuno_thread_set_stack_size(thread, stack_size);
  vuno_thread_set_callback(thread, callback);
  vuno_thread_set_context(thread, context);
  return thread;
}

VunoThread *vuno_thread_alloc_service(const char *name, uint32_t stack_size, VunoThreadCallback callback,
                                      void *context) {
  VunoThread *thread = static_cast<VunoThread *>(memmgr_alloc_from_pool(sizeof(VunoThread)));
  memset(thread, 0, sizeof(VunoThread));
  initialise_record(thread);
  vuno_thread_set_name(thread, name);
  vuno_check(stack_size != 0 && stack_size <= kMaxStackSize && stack_size % 4 == 0);
  thread->stack_buffer = static_cast<StackType_t *>(memmgr_alloc_from_pool(stack_size));
  thread->stack_size = stack_size;
  thread->callback = callback;
  thread->context = context;
  thread->is_service = true;
  return thread;
}

void vuno_thread_free(VunoThread *thread) {
  vuno_check(thread != nullptr);
  vuno_check(!thread->is_service);
  vuno_check(thread->state == VunoThreadStateStopped);
  memmgr_free(thread->name);
  memmgr_free(thread->appid);
  memmgr_free(thread->stack_buffer);
  vuno_string_free(thread->output.buffer);
  vuno_string_free(thread->input.unread_buffer);
  memmgr_free(thread);
}

void vuno_thread_set_name(VunoThread *thread, const char *name) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  memmgr_free(thread->name);
  thread->name = copy_text(name);
}

void vuno_thread_set_appid(VunoThread *thread, const char *appid) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  memmgr_free(thread->appid);
  thread->appid = copy_text(appid);
}

void vuno_thread_set_stack_size(VunoThread *thread, uint32_t stack_size) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  vuno_check(stack_size != 0 && stack_size <= kMaxStackSize && stack_size % 4 == 0);
  vuno_check(!thread->is_service);
  memmgr_free(thread->stack_buffer);
  thread->stack_buffer = static_cast<StackType_t *>(memmgr_malloc(stack_size));
  thread->stack_size = stack_size;
}

void vuno_thread_set_callback(VunoThread *thread, VunoThreadCallback callback) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  thread->callback = callback;
}

void vuno_thread_set_context(VunoThread *thread, void *context) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  thread->context = context;
}

void vuno_thread_set_state_callback(VunoThread *thread, VunoThreadStateCallback callback, void *context) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  thread->state_callback = callback;
  thread->state_context = context;
}

void vuno_thread_set_priority(VunoThread *thread, VunoThreadPriority priority) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  vuno_check(static_cast<uint32_t>(priority) <= 31u);
  thread->priority = static_cast<uint8_t>(priority);
}

void vuno_thread_set_signal_callback(VunoThread *thread, VunoThreadSignalCallback callback, void *context) {
  vuno_check(thread != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped || thread == vuno_thread_get_current());
  thread->signal_callback = callback;
  thread->signal_context = context;
}

VunoThreadSignalCallback vuno_thread_get_signal_callback(VunoThread *thread) {
  vuno_check(thread != nullptr);
  return thread->signal_callback;
}

VunoThreadState vuno_thread_get_state(VunoThread *thread) {
  vuno_check(thread != nullptr);
  return static_cast<VunoThreadState>(thread->state);
}

VunoThreadId vuno_thread_get_id(VunoThread *thread) {
  vuno_check(thread != nullptr);
  return thread;
}

void vuno_thread_start(VunoThread *thread) {
  vuno_check(thread != nullptr);
  vuno_check(thread->callback != nullptr);
  vuno_check(thread->state == VunoThreadStateStopped);
  vuno_check(thread->stack_size != 0);
  set_state(thread, VunoThreadStateStarting);
  TaskHandle_t task = xTaskCreateStatic(thread_body, thread->name != nullptr ? thread->name : "", thread->stack_size / 4,
                                        thread, thread->priority, thread->stack_buffer, &thread->container);
  vuno_check(static_cast<void *>(task) == static_cast<void *>(thread));
}

void vuno_thread_terminate(VunoThread *thread) {
  vuno_check(thread != nullptr);
  vuno_check(!thread->is_service);
  vuno_check(thread != vuno_thread_get_current());
  TaskHandle_t task = static_cast<TaskHandle_t>(vuno_thread_get_id(thread));
  const int32_t lock = vuno_kernel_lock();
  const VunoThreadState state = vuno_thread_get_state(thread);
  const bool unfinished = state == VunoThreadStateStarting || state == VunoThreadStateRunning;
  if (unfinished) {
    vTaskSuspend(task);
    // A thread that never ran has not claimed its slot yet; the scrubber
    // finds the record through it.
    if (pvTaskGetThreadLocalStoragePointer(task, kThreadSlot) == nullptr) {
      vTaskSetThreadLocalStoragePointer(task, kThreadSlot, thread);
    }
  }
  (void)vuno_kernel_restore_lock(lock);
  // A thread ended before its body wrapper unregistered it from the heap
  // accounting would stay registered, and starting the record again would
  // register it twice. With the task suspended nothing else touches it.
  if (unfinished && thread->heap_trace_enabled &&
      memmgr_heap_get_thread_memory(thread) != static_cast<size_t>(-1)) {
    memmgr_heap_disable_thread_trace(thread);
  }
  // A finished thread (Stopping or Stopped) is on its way already.
  if (unfinished) {
    vuno_check(vuno_message_queue_put(vuno_thread_scrub_message_queue, &thread, VunoWaitForever) == VunoStatusOk);
  }
}

bool vuno_thread_join(VunoThread *thread) {
  vuno_check(thread != nullptr);
  vuno_check(!thread->is_service);
  vuno_check(thread != vuno_thread_get_current());
  while (thread->state != VunoThreadStateStopped) vuno_delay_tick(2);
  return true;
}

void vuno_thread_suspend(VunoThreadId thread_id) { vTaskSuspend(static_cast<TaskHandle_t>(thread_id)); }

void vuno_thread_yield(void) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_cpu_pend_sv();
  vuno_cpu_dsb();
  vuno_cpu_isb();
}

VunoThreadId vuno_thread_get_current_id(void) { return xTaskGetCurrentTaskHandle(); }

VunoThreadPriority vuno_thread_get_current_priority(void) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  return static_cast<VunoThreadPriority>(uxTaskPriorityGet(nullptr));
}

void vuno_thread_set_current_priority(VunoThreadPriority priority) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vuno_check(static_cast<uint32_t>(priority) <= 31u);
  vTaskPrioritySet(nullptr, static_cast<UBaseType_t>(priority));
}

VunoThread *vuno_thread_get_current(void) {
  if (!vuno_scheduler_started()) return nullptr;
  TaskHandle_t task = xTaskGetCurrentTaskHandle();
  return task == nullptr ? nullptr : thread_of_task(task);
}

const char *vuno_thread_get_appid(VunoThreadId thread_id) {
  if (vuno_cpu_in_exception() || thread_id == nullptr) return "system";
  VunoThread *thread = thread_of_task(static_cast<TaskHandle_t>(thread_id));
  if (thread == nullptr || thread->appid == nullptr) return "system";
  return thread->appid;
}

uint32_t vuno_thread_get_stack_space(VunoThreadId thread_id) {
  if (vuno_cpu_in_exception() || thread_id == nullptr) return 0;
  return static_cast<uint32_t>(uxTaskGetStackHighWaterMark(static_cast<TaskHandle_t>(thread_id))) * 4u;
}

const char *vuno_thread_state_name(int state) {
  switch (state) {
    case eRunning:
      return "Running";
    case eReady:
      return "Ready";
    case eBlocked:
      return "Blocked";
    case eSuspended:
      return "Suspended";
    case eDeleted:
      return "Deleted";
    case eInvalid:
      return "Invalid";
    default:
      return "?";
  }
}

uint32_t vuno_thread_flags_set(VunoThreadId thread_id, uint32_t flags) {
  if (thread_id == nullptr || (flags & VunoFlagError) != 0) return VunoFlagErrorParameter;
  TaskHandle_t task = static_cast<TaskHandle_t>(thread_id);
  uint32_t value = 0;
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    (void)xTaskGenericNotifyFromISR(task, kFlagsIndex, flags, eSetBits, nullptr, &woken);
    (void)xTaskGenericNotifyFromISR(task, kFlagsIndex, 0, eNoAction, &value, &woken);
    portYIELD_FROM_ISR(woken);
  } else {
    (void)xTaskGenericNotify(task, kFlagsIndex, flags, eSetBits, nullptr);
    (void)xTaskGenericNotify(task, kFlagsIndex, 0, eNoAction, &value);
  }
  return value;
}

uint32_t vuno_thread_flags_wait(uint32_t flags, uint32_t options, uint32_t timeout) {
  if (vuno_cpu_in_exception()) return VunoFlagErrorISR;
  if ((flags & VunoFlagError) != 0) return VunoFlagErrorParameter;
  const bool wait_all = (options & VunoFlagWaitAll) != 0;
  const auto satisfied = [&](uint32_t result) {
    return wait_all ? (result & flags) == flags : (result & flags) != 0;
  };
  const uint32_t start = xTaskGetTickCount();
  // Bits that arrived before the call, or that an unsatisfied wait left in
  // place, count at once: read the word before waiting.
  uint32_t result = ulTaskGenericNotifyValueClear(nullptr, kFlagsIndex, 0);
  for (;;) {
    if (satisfied(result)) {
      // Clear only on a satisfied wait, and only requested bits it saw.
      if ((options & VunoFlagNoClear) == 0) (void)ulTaskGenericNotifyValueClear(nullptr, kFlagsIndex, flags & result);
      return result;
    }
    if (timeout == 0) return VunoFlagErrorResource;
    uint32_t remaining = timeout;
    if (timeout != VunoWaitForever) {
      const uint32_t elapsed = xTaskGetTickCount() - start;
      remaining = elapsed >= timeout ? 0 : timeout - elapsed;
      if (remaining == 0) return VunoFlagErrorTimeout;
    }
    uint32_t value = 0;
    if (xTaskGenericNotifyWait(kFlagsIndex, 0, 0, &value, remaining) != pdTRUE) return VunoFlagErrorTimeout;
    result = (result & flags) | value;
  }
}

size_t vuno_thread_stdout_write(const char *data, size_t size) {
  VunoThread *thread = current_thread_checked();
  if (data == nullptr || size == 0) {
    stdout_flush(thread);
    return 0;
  }
  VunoString *line = thread->output.buffer;
  if (data[size - 1] == '\n') {
    // The chunk ends a line: it goes out with the line's pending bytes in
    // one piece.
    if (vuno_string_empty(line)) {
      stdout_send(thread, data, size);
    } else {
      for (size_t i = 0; i < size; i++) vuno_string_push_back(line, data[i]);
      stdout_flush(thread);
    }
    return size;
  }
  for (size_t i = 0; i < size; i++) {
    vuno_string_push_back(line, data[i]);
    if (data[i] == '\n') stdout_flush(thread);
  }
  return size;
}

int vuno_thread_stdout_flush(void) {
  stdout_flush(current_thread_checked());
  return 0;
}

size_t vuno_thread_stdin_read(char *buffer, size_t size, uint32_t timeout) {
  VunoThread *thread = current_thread_checked();
  VunoString *unread = thread->input.unread_buffer;
  size_t taken = vuno_string_size(unread);
  if (taken > size) taken = size;
  memcpy(buffer, vuno_string_get_cstr(unread), taken);
  vuno_string_right(unread, taken);
  if (taken < size && thread->input.read_callback != nullptr) {
    taken += thread->input.read_callback(buffer + taken, size - taken, timeout, thread->input.context);
  }
  return taken;
}

void vuno_thread_set_stdout_callback(VunoThreadStdoutWriteCallback callback, void *context) {
  VunoThread *thread = current_thread_checked();
  stdout_flush(thread);
  thread->output.write_callback = callback;
  thread->output.context = context;
}

void vuno_thread_set_stdin_callback(VunoThreadStdinReadCallback callback, void *context) {
  VunoThread *thread = current_thread_checked();
  thread->input.read_callback = callback;
  thread->input.context = context;
}

void vuno_thread_scrub(void) {
  for (;;) {
    VunoThread *thread = nullptr;
    vuno_check(vuno_message_queue_get(vuno_thread_scrub_message_queue, &thread, VunoWaitForever) == VunoStatusOk);
    TaskHandle_t task = reinterpret_cast<TaskHandle_t>(thread);
    vuno_check(thread_of_task(task) == thread);
    vTaskSetThreadLocalStoragePointer(task, kThreadSlot, nullptr);
    vTaskDelete(task);
    // Once Stopped the owner may free the record at once (a joiner polling
    // on another thread, or the callback itself): read what the callback
    // needs first and touch nothing afterwards.
    VunoThreadStateCallback callback = thread->state_callback;
    void *context = thread->state_context;
    thread->state = VunoThreadStateStopped;
    if (callback != nullptr) callback(thread, VunoThreadStateStopped, context);
  }
}

void vApplicationGetIdleTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *stack_words) {
  *tcb = static_cast<StaticTask_t *>(memmgr_alloc_from_pool(sizeof(StaticTask_t)));
  *stack = static_cast<StackType_t *>(memmgr_alloc_from_pool(2048));
  *stack_words = 2048 / sizeof(StackType_t);
}

void vApplicationGetTimerTaskMemory(StaticTask_t **tcb, StackType_t **stack, uint32_t *stack_words) {
  *tcb = static_cast<StaticTask_t *>(memmgr_alloc_from_pool(sizeof(StaticTask_t)));
  *stack = static_cast<StackType_t *>(memmgr_alloc_from_pool(2048));
  *stack_words = 2048 / sizeof(StackType_t);
}

}  // extern "C"

// Read-only view for the tests (thread_internal.h).
extern "C" VunoMessageQueue *vuno_thread_debug_scrub_queue(void) { return vuno_thread_scrub_message_queue; }
