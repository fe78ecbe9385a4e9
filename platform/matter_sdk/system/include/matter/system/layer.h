// The system layer: one-shot timers and deferred work for the whole stack.
// The device's port supplies the implementation (LayerImplVuno); the stack
// reaches it through DeviceLayer::SystemLayer().
//
// All calls except Init, Shutdown and IsInitialized need the stack lock
// (the loop thread holds it); see the implementation for each call's rules.
#pragma once

#include <utility>

#include "matter/core/error.h"
#include "matter/system/clock.h"
#include "matter/system/lambda_bridge.h"
#include "matter/system/timer_list.h"

namespace chip {
namespace System {

class Layer {
 public:
  Layer() = default;
  virtual ~Layer() = default;
  Layer(const Layer &) = delete;
  Layer &operator=(const Layer &) = delete;

  virtual CHIP_ERROR Init() = 0;
  virtual void Shutdown() = 0;
  virtual bool IsInitialized() const = 0;
  virtual CHIP_ERROR StartTimer(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) = 0;
  virtual CHIP_ERROR ExtendTimerTo(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) = 0;
  virtual bool IsTimerActive(TimerCompleteCallback aComplete, void *aAppState) = 0;
  virtual Clock::Timeout GetRemainingTime(TimerCompleteCallback aComplete, void *aAppState) = 0;
  virtual void CancelTimer(TimerCompleteCallback aComplete, void *aAppState) = 0;
  virtual CHIP_ERROR ScheduleWork(TimerCompleteCallback aComplete, void *aAppState) = 0;

  // Runs `lambda` later on the loop thread (through the platform's event
  // queue).
  template <class Lambda>
  CHIP_ERROR ScheduleLambda(const Lambda &lambda) {
    LambdaBridge bridge;
    bridge.Initialize(lambda);
    return ScheduleLambdaBridge(std::move(bridge));
  }

 private:
  CHIP_ERROR ScheduleLambdaBridge(LambdaBridge &&bridge);
};

// What the platform gives the system layer: its event queue and its one
// platform timer. Defined by the device's port.
namespace PlatformEventing {
CHIP_ERROR ScheduleLambdaBridge(Layer &aLayer, LambdaBridge &&bridge);
CHIP_ERROR StartTimer(Layer &aLayer, Clock::Timeout aTimeout);
}  // namespace PlatformEventing

// The lwIP error formatter (range 3).
void RegisterLwIPErrorFormatter();

}  // namespace System

namespace Platform {
// Stops the system unless the calling thread holds the stack lock (the
// device's port defines it).
void AssertChipStackLockedByCurrentThread();
}  // namespace Platform

}  // namespace chip

#define assertChipStackLockedByCurrentThread() ::chip::Platform::AssertChipStackLockedByCurrentThread()
