// LayerImplVuno: the system layer on the platform manager's loop. A pool of
// 32 timer nodes, a list sorted by expiry, and the platform's one timer
// armed for the earliest node; deferred work travels as a lambda through
// the platform's event queue.
//
// Thread rules: Init, Shutdown and IsInitialized on the loop thread during
// start; every other call needs the stack lock (StartTimer, ExtendTimerTo,
// CancelTimer and ScheduleWork stop the system without it).
#pragma once

#include "matter/system/layer.h"
#include "matter/system/object_lifecycle.h"
#include "matter/system/timer_list.h"

namespace chip {
namespace System {

class LayerImplVuno : public Layer {
 public:
  static constexpr size_t kTimerPoolSize = 32;
  // A pass fires at most this many due timers; the rest wait for the next.
  static constexpr unsigned kMaxTimersPerPass = 32;

  LayerImplVuno() = default;
  // Only Uninitialized or Shutdown; the pool checks that no timer is live.
  ~LayerImplVuno() override;

  CHIP_ERROR Init() override;
  void Shutdown() override;
  bool IsInitialized() const override { return mLayerState.IsInitialized(); }
  CHIP_ERROR StartTimer(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) override;
  CHIP_ERROR ExtendTimerTo(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) override;
  bool IsTimerActive(TimerCompleteCallback aComplete, void *aAppState) override;
  Clock::Timeout GetRemainingTime(TimerCompleteCallback aComplete, void *aAppState) override;
  void CancelTimer(TimerCompleteCallback aComplete, void *aAppState) override;
  CHIP_ERROR ScheduleWork(TimerCompleteCallback aComplete, void *aAppState) override;

  // The timer pass the loop runs when the platform timer expires.
  CHIP_ERROR HandlePlatformTimer();

  // Live timer nodes (pending timers and work not yet run).
  size_t TimersInUse() const { return mTimerPool.Allocated(); }

 private:
  CHIP_ERROR StartPlatformTimer(Clock::Timeout aDelay);

  TimerPool<kTimerPoolSize> mTimerPool;
  TimerList mTimerList;
  bool mHandlingTimerComplete = false;
  ObjectLifeCycle mLayerState;
};

// The one system layer (a function-local static).
LayerImplVuno &SystemLayerImpl();

}  // namespace System
}  // namespace chip
