// PlatformManager: the stack's view of the platform (its lock, its event
// queue and loop, its one platform timer, the application's event
// handlers). Statically bound, no virtual table: every call forwards to
// the device's PlatformManagerImpl, which the port defines together with
// these forwarders, and which the stack reaches through PlatformMgr().
//
// Thread rules per call are the implementation's (see the port).
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/device_layer/device_event.h"
#include "matter/system/clock.h"
#include "matter/system/lambda_bridge.h"

namespace chip {
namespace DeviceLayer {

class PlatformManagerImpl;

// An application handler of public device events.
using EventHandlerFunct = void (*)(const ChipDeviceEvent *event, intptr_t arg);

// Told when the server has started (with the software version) and when it
// shuts down.
class PlatformManagerDelegate {
 public:
  virtual ~PlatformManagerDelegate() = default;
  virtual void OnStartup(uint32_t softwareVersion) {}
  virtual void OnShutDown() {}
};

class PlatformManager {
 public:
  CHIP_ERROR InitChipStack();
  CHIP_ERROR AddEventHandler(EventHandlerFunct handler, intptr_t arg = 0);
  void RemoveEventHandler(EventHandlerFunct handler, intptr_t arg = 0);
  void SetDelegate(PlatformManagerDelegate *delegate) { mDelegate = delegate; }
  PlatformManagerDelegate *GetDelegate() const { return mDelegate; }

  CHIP_ERROR ScheduleWork(AsyncWorkFunct workFunct, intptr_t arg = 0);
  CHIP_ERROR ScheduleBackgroundWork(AsyncWorkFunct workFunct, intptr_t arg = 0);
  void RunEventLoop();
  void HandleServerStarted();
  void HandleServerShuttingDown();

  void LockChipStack();
  void UnlockChipStack();
  bool IsChipStackLockedByCurrentThread() const;

  CHIP_ERROR PostEvent(const ChipDeviceEvent *event);
  CHIP_ERROR PostBackgroundEvent(const ChipDeviceEvent *event);
  // Posts; on failure logs "Failed to post event %d: %lx" and aborts.
  void PostEventOrDie(const ChipDeviceEvent *event);
  void DispatchEvent(const ChipDeviceEvent *event);
  CHIP_ERROR StartChipTimer(System::Clock::Timeout duration);
  // Posts a kChipLambdaEvent that runs `bridge` on the loop thread.
  CHIP_ERROR ScheduleLambdaBridge(LambdaBridge &&bridge);

 protected:
  PlatformManager() = default;
  ~PlatformManager() = default;

  bool mInitialized = false;
  PlatformManagerDelegate *mDelegate = nullptr;

 private:
  PlatformManagerImpl *Impl();
  const PlatformManagerImpl *Impl() const;
};

// The one platform manager, as the stack sees it and as the port has it.
PlatformManager &PlatformMgr();
PlatformManagerImpl &PlatformMgrImpl();

// The platform's entropy set-up (the port seeds from the hardware
// generator); run by the generic stack start.
CHIP_ERROR InitEntropy();

}  // namespace DeviceLayer
}  // namespace chip
