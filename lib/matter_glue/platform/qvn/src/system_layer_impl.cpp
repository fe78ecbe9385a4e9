// The system layer on the platform manager's loop (see qvn/system_layer_impl.h).
#include "qvn/system_layer_impl.h"

#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"
#include "matter/system/clock.h"
#include "qvn/platform_manager_impl.h"

namespace chip {
namespace System {

// Runs the stack's timers and deferred work on the platform manager's loop. StartTimer takes a
// node from a fixed pool, puts it in the timer list and arms the single platform timer when the
// node is the earliest. When that timer expires, HandlePlatformTimer invokes the due nodes and
// arms it again for the next one. ScheduleWork uses the same pool but goes through the event
// queue. The list and pool have no lock of their own: callers must hold the stack lock.
LayerImplVuno::~LayerImplVuno() { VerifyOrDie(mLayerState.Destroy()); }

CHIP_ERROR LayerImplVuno::Init() {
  // A layer whose state does not allow initialisation, such as one already initialised, is refused
  // before anything is registered.
  VerifyOrReturnError(mLayerState.SetInitializing(), CHIP_ERROR_INCORRECT_STATE);
  RegisterLwIPErrorFormatter();
  mLayerState.SetInitialized();
  return CHIP_NO_ERROR;
}

void LayerImplVuno::Shutdown() { mLayerState.Reset(); }

CHIP_ERROR LayerImplVuno::StartTimer(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) {
  assertChipStackLockedByCurrentThread();
  VerifyOrReturnError(mLayerState.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);

  // A (callback, state) pair has at most one pending timer.
  CancelTimer(aComplete, aAppState);

  const Clock::Timestamp awaken = SystemClock().GetMonotonicTimestamp() + Clock::Timestamp(aDelay.count());
  TimerList::Node *node = mTimerPool.Create(*this, awaken, aComplete, aAppState);
  VerifyOrReturnError(node != nullptr, CHIP_ERROR_NO_MEMORY);

  if (mTimerList.Add(node) == node && !mHandlingTimerComplete) {
    // The new earliest timer: the platform timer follows it. Timers started
    // from a callback are covered by the end of the pass instead.
    (void)StartPlatformTimer(aDelay);
  }
  return CHIP_NO_ERROR;
}

// Only lengthens the wait: with 500 ms left, a request for 300 changes nothing, while 800 replaces
// the timer with one due 800 ms from now.
CHIP_ERROR LayerImplVuno::ExtendTimerTo(Clock::Timeout aDelay, TimerCompleteCallback aComplete, void *aAppState) {
  VerifyOrReturnError(aDelay.count() > 0, CHIP_ERROR_INVALID_ARGUMENT);
  assertChipStackLockedByCurrentThread();
  if (GetRemainingTime(aComplete, aAppState) < aDelay) return StartTimer(aDelay, aComplete, aAppState);
  return CHIP_NO_ERROR;
}

// A timer whose remaining time has reached zero already reads as inactive, even if its callback
// has not run yet.
bool LayerImplVuno::IsTimerActive(TimerCompleteCallback aComplete, void *aAppState) {
  return GetRemainingTime(aComplete, aAppState) > Clock::Timeout::zero();
}

Clock::Timeout LayerImplVuno::GetRemainingTime(TimerCompleteCallback aComplete, void *aAppState) {
  return mTimerList.GetRemainingTime(aComplete, aAppState);
}

// The platform timer is not stopped. If it was set for the removed node, it expires early,
// HandlePlatformTimer finds nothing due and arms it for the next timer.
void LayerImplVuno::CancelTimer(TimerCompleteCallback aComplete, void *aAppState) {
  assertChipStackLockedByCurrentThread();
  VerifyOrReturn(mLayerState.IsInitialized());
  TimerList::Node *node = mTimerList.Remove(aComplete, aAppState);
  if (node != nullptr) mTimerPool.Release(node);
}

CHIP_ERROR LayerImplVuno::ScheduleWork(TimerCompleteCallback aComplete, void *aAppState) {
  assertChipStackLockedByCurrentThread();
  VerifyOrReturnError(mLayerState.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);

  // The node only holds a place in the pool until the work runs, so that
  // pending work counts against the same 32 as timers.
  TimerList::Node *node = mTimerPool.Create(*this, SystemClock().GetMonotonicTimestamp(), aComplete, aAppState);
  VerifyOrReturnError(node != nullptr, CHIP_ERROR_NO_MEMORY);

  TimerPool<kTimerPoolSize> *pool = &mTimerPool;
  const CHIP_ERROR err = ScheduleLambda([pool, node] { pool->Invoke(node); });
  // The lambda will not run after a failed post, so the node is given back here or its place would
  // be lost.
  if (err != CHIP_NO_ERROR) mTimerPool.Release(node);
  return err;
}

CHIP_ERROR LayerImplVuno::StartPlatformTimer(Clock::Timeout aDelay) {
  VerifyOrReturnError(mLayerState.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);
  return PlatformEventing::StartTimer(*this, aDelay);
}

CHIP_ERROR LayerImplVuno::HandlePlatformTimer() {
  VerifyOrReturnError(mLayerState.IsInitialized(), CHIP_ERROR_INCORRECT_STATE);

  // Timers due within the next millisecond fire in this pass.
  const Clock::Timestamp cutoff = SystemClock().GetMonotonicTimestamp() + Clock::Timestamp(1);
  // The cap keeps a callback that restarts itself without delay from holding the loop for ever.
  // Due timers left over get a delay of 0 below and fire in a following pass.
  for (unsigned fired = 0; fired < kMaxTimersPerPass; ++fired) {
    // The node leaves the list before its callback runs, so the callback can start the same timer
    // again without cancelling the node in use.
    TimerList::Node *node = mTimerList.PopIfEarlier(cutoff);
    if (node == nullptr) break;
    mHandlingTimerComplete = true;
    mTimerPool.Invoke(node);
    mHandlingTimerComplete = false;
  }

  if (!mTimerList.Empty()) {
    const Clock::Timestamp now = SystemClock().GetMonotonicTimestamp();
    const Clock::Timestamp earliest = mTimerList.Earliest()->AwakenTime();
    // The test keeps an overdue timer from giving a negative difference: earliest 5200 at now 5000
    // waits 200 ms, while 4990 waits 0.
    const uint32_t delay = earliest > now ? static_cast<uint32_t>((earliest - now).count()) : 0;
    (void)StartPlatformTimer(Clock::Timeout(delay));
  }
  return CHIP_NO_ERROR;
}

LayerImplVuno &SystemLayerImpl() {
  static LayerImplVuno sSystemLayerImpl;
  return sSystemLayerImpl;
}

namespace PlatformEventing {

CHIP_ERROR ScheduleLambdaBridge(Layer &, LambdaBridge &&bridge) {
  return DeviceLayer::PlatformMgr().ScheduleLambdaBridge(static_cast<LambdaBridge &&>(bridge));
}

CHIP_ERROR StartTimer(Layer &, Clock::Timeout aTimeout) { return DeviceLayer::PlatformMgr().StartChipTimer(aTimeout); }

}  // namespace PlatformEventing
}  // namespace System

namespace DeviceLayer {

System::Layer &SystemLayer() { return System::SystemLayerImpl(); }

namespace Internal {
// The way back from PlatformEventing::StartTimer: the device layer calls this on expiry without
// needing the layer's type.
CHIP_ERROR HandlePlatformTimer() { return System::SystemLayerImpl().HandlePlatformTimer(); }
}  // namespace Internal

}  // namespace DeviceLayer

namespace Platform {
void AssertChipStackLockedByCurrentThread() {
  VerifyOrDie(DeviceLayer::PlatformMgr().IsChipStackLockedByCurrentThread());
}
}  // namespace Platform

}  // namespace chip
