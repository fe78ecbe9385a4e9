// VunoMutex (see vuno/mutex.h). The type is not stored: acquire and release
// read it back from the kernel object, which keeps the record to the
// control block and the link.
#include "vuno/mutex.h"

#include "FreeRTOS.h"
#include "queue.h"
#include "semphr.h"
#include "cpu.h"
#include "object_layout.h"
#include "vuno/check.h"
#include "vuno/heap.h"

// Wraps a kernel mutex, normal or recursive, and tells a watching event loop when it changes
// hands. Allocation fixes the kernel type; acquire and release query it to pick the matching
// kernel call. A successful acquire notifies Out and a successful release notifies In, while both
// refuse to run in an exception.
struct VunoMutex {
  StaticSemaphore_t container;
  VunoEventLoopLink event_loop_link;
};

static_assert(offsetof(VunoMutex, container) == 0, "the kernel handle is the mutex's address");

namespace {

QueueHandle_t handle(VunoMutex *mutex) { return reinterpret_cast<QueueHandle_t>(mutex); }

}  // namespace

extern "C" {

VunoMutex *vuno_mutex_alloc(VunoMutexType type) {
  vuno_check(!vuno_cpu_in_exception());
  uint8_t kernel_type;
  switch (type) {
    case VunoMutexTypeNormal:
      kernel_type = queueQUEUE_TYPE_MUTEX;
      break;
    case VunoMutexTypeRecursive:
      kernel_type = queueQUEUE_TYPE_RECURSIVE_MUTEX;
      break;
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  // The heap block comes zero-filled, so the event-loop link starts empty without being set up
  // here.
  VunoMutex *mutex = static_cast<VunoMutex *>(memmgr_malloc(sizeof(VunoMutex)));
  QueueHandle_t created = xQueueCreateMutexStatic(kernel_type, &mutex->container);
  vuno_check(created == handle(mutex));
  return mutex;
}

void vuno_mutex_free(VunoMutex *mutex) {
  vuno_check(!vuno_cpu_in_exception());
  vuno_check(mutex != nullptr);
  // A loop still subscribed would be left with a link into freed memory.
  vuno_check(vuno_event_loop_link_is_empty(&mutex->event_loop_link));
  vQueueDelete(handle(mutex));
  memmgr_free(mutex);
}

VunoStatus vuno_mutex_acquire(VunoMutex *mutex, uint32_t timeout) {
  vuno_check(mutex != nullptr);
  if (vuno_cpu_in_exception()) return VunoStatusErrorISR;
  BaseType_t taken;
  switch (ucQueueGetQueueType(handle(mutex))) {
    case queueQUEUE_TYPE_RECURSIVE_MUTEX:
      taken = xQueueTakeMutexRecursive(handle(mutex), timeout);
      break;
    case queueQUEUE_TYPE_MUTEX:
      taken = xQueueSemaphoreTake(handle(mutex), timeout);
      break;
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  // A failed try with no wait reports the mutex as busy; a failed wait reports a time-out.
  if (taken != pdTRUE) return timeout != 0 ? VunoStatusErrorTimeout : VunoStatusErrorResource;
  vuno_event_loop_link_notify(&mutex->event_loop_link, VunoEventLoopEventOut);
  return VunoStatusOk;
}

VunoStatus vuno_mutex_release(VunoMutex *mutex) {
  vuno_check(mutex != nullptr);
  if (vuno_cpu_in_exception()) return VunoStatusErrorISR;
  BaseType_t given;
  switch (ucQueueGetQueueType(handle(mutex))) {
    case queueQUEUE_TYPE_RECURSIVE_MUTEX:
      // Fails when the caller is not the holder, which becomes VunoStatusErrorResource below.
      given = xQueueGiveMutexRecursive(handle(mutex));
      break;
    case queueQUEUE_TYPE_MUTEX:
      // To the kernel a mutex is a queue without data, so giving it back is a send of no item with
      // no wait.
      given = xQueueGenericSend(handle(mutex), nullptr, 0, queueSEND_TO_BACK);
      break;
    default:
      vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  if (given != pdTRUE) return VunoStatusErrorResource;
  vuno_event_loop_link_notify(&mutex->event_loop_link, VunoEventLoopEventIn);
  return VunoStatusOk;
}

// Null while nobody holds the mutex; vuno_log_tx relies on this to decide whether an interrupt may
// write.
VunoThreadId vuno_mutex_get_owner(VunoMutex *mutex) {
  vuno_check(mutex != nullptr);
  return vuno_cpu_in_exception() ? xQueueGetMutexHolderFromISR(handle(mutex)) : xQueueGetMutexHolder(handle(mutex));
}

}  // extern "C"
