// The platform manager's static binding and its one instance.
#include "qvn/platform_manager_impl.h"

namespace chip {
namespace DeviceLayer {

// Gives the stack one platform manager object and forwards the public PlatformManager calls to the
// underscore methods of PlatformManagerImpl. PlatformMgr and PlatformMgrImpl return that same
// object under its two types. The system layer enters here too: its deferred lambdas become events
// through ScheduleLambdaBridge, and its timer requests go through StartChipTimer.
PlatformManagerImpl PlatformManagerImpl::sInstance;

PlatformManager &PlatformMgr() { return PlatformManagerImpl::sInstance; }
PlatformManagerImpl &PlatformMgrImpl() { return PlatformManagerImpl::sInstance; }

// The downcast is valid because the object handed out is a PlatformManagerImpl; on a bare
// PlatformManager it would be undefined behaviour.
PlatformManagerImpl *PlatformManager::Impl() { return static_cast<PlatformManagerImpl *>(this); }
const PlatformManagerImpl *PlatformManager::Impl() const { return static_cast<const PlatformManagerImpl *>(this); }

CHIP_ERROR PlatformManager::AddEventHandler(EventHandlerFunct handler, intptr_t arg) {
  return Impl()->_AddEventHandler(handler, arg);
}
void PlatformManager::RemoveEventHandler(EventHandlerFunct handler, intptr_t arg) {
  Impl()->_RemoveEventHandler(handler, arg);
}
CHIP_ERROR PlatformManager::ScheduleWork(AsyncWorkFunct workFunct, intptr_t arg) {
  return Impl()->_ScheduleWork(workFunct, arg);
}
CHIP_ERROR PlatformManager::ScheduleBackgroundWork(AsyncWorkFunct workFunct, intptr_t arg) {
  return Impl()->_ScheduleBackgroundWork(workFunct, arg);
}
void PlatformManager::RunEventLoop() { Impl()->_RunEventLoop(); }
void PlatformManager::LockChipStack() { Impl()->_LockChipStack(); }
void PlatformManager::UnlockChipStack() { Impl()->_UnlockChipStack(); }
bool PlatformManager::IsChipStackLockedByCurrentThread() const { return Impl()->_IsChipStackLockedByCurrentThread(); }
CHIP_ERROR PlatformManager::PostEvent(const ChipDeviceEvent *event) { return Impl()->_PostEvent(event); }
CHIP_ERROR PlatformManager::PostBackgroundEvent(const ChipDeviceEvent *event) {
  return Impl()->_PostBackgroundEvent(event);
}
void PlatformManager::DispatchEvent(const ChipDeviceEvent *event) { Impl()->_DispatchEvent(event); }
CHIP_ERROR PlatformManager::StartChipTimer(System::Clock::Timeout duration) { return Impl()->_StartChipTimer(duration); }

// For callers that cannot carry on without the event: the type and error are logged first, because
// chipAbort ends the run.
void PlatformManager::PostEventOrDie(const ChipDeviceEvent *event) {
  const CHIP_ERROR err = PostEvent(event);
  if (err != CHIP_NO_ERROR) {
    ChipLogError(DeviceLayer, "Failed to post event %d: %lx", static_cast<int>(event->Type), CHIP_ERROR_INTEGER(err));
    chipAbort();
  }
}

// The lambda travels inside an ordinary event, so it shares PostEvent's path, and an error here
// means that it was not queued.
CHIP_ERROR PlatformManager::ScheduleLambdaBridge(LambdaBridge &&bridge) {
  ChipDeviceEvent event{};
  event.Type = DeviceEventType::kChipLambdaEvent;
  event.LambdaEvent = bridge;
  return PostEvent(&event);
}

}  // namespace DeviceLayer
}  // namespace chip
