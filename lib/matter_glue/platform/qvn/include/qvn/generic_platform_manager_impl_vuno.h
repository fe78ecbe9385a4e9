// GenericPlatformManagerImpl_Vuno<ImplClass>: the platform manager on the
// core runtime. The thread that runs the stack start becomes the loop
// thread; the stack lock is a plain (non-recursive) mutex; the event queue
// is a message queue of 64 device events; the one platform timer is a
// kernel time-out that the loop's queue wait honours.
//
// Thread rules:
// - _LockChipStack / _UnlockChipStack: any thread, not an interrupt.
// - _PostEvent: any thread (waits at most 1 tick for room) and interrupts
//   (does not wait).
// - _RunEventLoop: the loop thread only, once.
// - _StartChipTimer: the loop thread or a holder of the stack lock.
#pragma once

#include <atomic>

#include "FreeRTOS.h"
#include "matter/core/logging.h"
#include "matter/device_layer/generic_platform_manager.h"
#include "task.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/thread.h"

namespace chip {
namespace DeviceLayer {
namespace Internal {

// The loop's timer pass; the port's system layer defines it.
CHIP_ERROR HandlePlatformTimer();

template <class ImplClass>
class GenericPlatformManagerImpl_Vuno : public GenericPlatformManagerImpl<ImplClass> {
 public:
  static constexpr uint32_t kEventQueueLength = 64;

  // The port's half of the stack start: timer state, the loop thread, the
  // lock (made once) and the event queue (made once, emptied after).
  CHIP_ERROR _InitChipStack() {
    vTaskSetTimeOutState(&mNextTimerBaseTime);
    mNextTimerDurationTicks = 0;
    mChipTimerActive = false;
    mEventLoopTask = vuno_thread_get_current();
    if (mChipStackLock == nullptr) mChipStackLock = vuno_mutex_alloc(VunoMutexTypeNormal);
    if (mChipEventQueue != nullptr) {
      vuno_message_queue_reset(mChipEventQueue);
    } else {
      mChipEventQueue = vuno_message_queue_alloc(kEventQueueLength, sizeof(ChipDeviceEvent));
    }
    mShouldRunEventLoop.store(false);
    return CHIP_NO_ERROR;
  }

  void _LockChipStack() { vuno_check(vuno_mutex_acquire(mChipStackLock, VunoWaitForever) == VunoStatusOk); }
  void _UnlockChipStack() { vuno_check(vuno_mutex_release(mChipStackLock) == VunoStatusOk); }

  bool _IsChipStackLockedByCurrentThread() const {
    if (mEventLoopTask == nullptr || mChipStackLock == nullptr) return true;
    return vuno_mutex_get_owner(mChipStackLock) == vuno_thread_get_current_id();
  }

  // Copies the event into the queue. An interrupt does not wait (the
  // runtime's queues take no time-out there); a thread waits 1 tick.
  CHIP_ERROR _PostEvent(const ChipDeviceEvent *event) {
    if (mChipEventQueue == nullptr) return CHIP_ERROR_INTERNAL;
    const uint32_t timeout = vuno_kernel_is_irq_or_masked() ? 0 : 1;
    const VunoStatus status = vuno_message_queue_put(mChipEventQueue, event, timeout);
    if (status != VunoStatusOk) {
      ChipLogError(DeviceLayer, "Failed to post event to CHIP Platform event queue");
      return ChipError(ChipError::Range::kOS, static_cast<uint32_t>(status));
    }
    return CHIP_NO_ERROR;
  }
  CHIP_ERROR _PostBackgroundEvent(const ChipDeviceEvent *event) { return _PostEvent(event); }

  void _RunEventLoop() {
    Impl()->LockChipStack();
    bool expected = false;
    if (!mShouldRunEventLoop.compare_exchange_strong(expected, true)) {
      ChipLogError(DeviceLayer, "Error trying to run the event loop while it is already running");
      Impl()->UnlockChipStack();
      return;
    }
    while (mShouldRunEventLoop.load()) {
      uint32_t wait = VunoWaitForever;
      if (mChipTimerActive) {
        if (xTaskCheckForTimeOut(&mNextTimerBaseTime, &mNextTimerDurationTicks) == pdTRUE) {
          mChipTimerActive = false;
          const CHIP_ERROR err = HandlePlatformTimer();
          if (err != CHIP_NO_ERROR) ChipLogError(DeviceLayer, "Error handling CHIP timers: %lx", CHIP_ERROR_INTEGER(err));
          wait = 0;
        } else {
          wait = mNextTimerDurationTicks;
        }
      }
      Impl()->UnlockChipStack();
      ChipDeviceEvent event;
      VunoStatus status = vuno_message_queue_get(mChipEventQueue, &event, wait);
      Impl()->LockChipStack();
      // Drain the queue before the timer is looked at again.
      while (status == VunoStatusOk) {
        Impl()->DispatchEvent(&event);
        status = vuno_message_queue_get(mChipEventQueue, &event, 0);
      }
    }
    Impl()->UnlockChipStack();
  }

  // Arms the platform timer; from a thread other than the loop's, a no-op
  // event wakes the loop so that it recomputes its wait.
  CHIP_ERROR _StartChipTimer(System::Clock::Timeout duration) {
    mChipTimerActive = true;
    vTaskSetTimeOutState(&mNextTimerBaseTime);
    mNextTimerDurationTicks = vuno_ms_to_ticks(duration.count());
    if (vuno_thread_get_current() != mEventLoopTask) {
      ChipDeviceEvent event{};
      event.Type = DeviceEventType::kNoOp;
      return Impl()->PostEvent(&event);
    }
    return CHIP_NO_ERROR;
  }

 protected:
  TimeOut_t mNextTimerBaseTime{};
  TickType_t mNextTimerDurationTicks = 0;
  bool mChipTimerActive = false;
  VunoThread *mEventLoopTask = nullptr;
  VunoMutex *mChipStackLock = nullptr;
  VunoMessageQueue *mChipEventQueue = nullptr;
  std::atomic<bool> mShouldRunEventLoop{false};

 private:
  ImplClass *Impl() { return static_cast<ImplClass *>(this); }
};

}  // namespace Internal
}  // namespace DeviceLayer
}  // namespace chip
