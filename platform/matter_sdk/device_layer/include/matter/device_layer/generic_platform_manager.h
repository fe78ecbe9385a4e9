// GenericPlatformManagerImpl<ImplClass>: the platform manager's portable
// half, instantiated by the device's PlatformManagerImpl: the stack start
// common to every platform, the application's event handlers, scheduled
// work and the dispatch of device events.
//
// Runs on the loop thread (dispatch, handlers) or under the stack lock;
// _ScheduleWork may be called from any thread (it only posts).
#pragma once

#include <stdint.h>

#include "matter/core/logging.h"
#include "matter/core/memory.h"
#include "matter/device_layer/configuration_manager.h"
#include "matter/device_layer/connectivity_manager.h"
#include "matter/device_layer/device_event.h"
#include "matter/device_layer/platform_manager.h"
#include "matter/device_layer/system_layer.h"

namespace chip {
namespace DeviceLayer {
namespace Internal {

template <class ImplClass>
class GenericPlatformManagerImpl {
 public:
  struct AppEventHandler {
    AppEventHandler *Next;
    EventHandlerFunct Handler;
    intptr_t Arg;
  };


  // The common stack start: error texts, entropy, the system layer, the
  // configuration manager, UDP, the connectivity manager. Each failure is
  // logged and returned at once.
  CHIP_ERROR _InitChipStack() {
    mMsgLayerWasActive = false;
    RegisterCHIPLayerErrorFormatter();
    RegisterDeviceLayerErrorFormatter();

    CHIP_ERROR err = InitEntropy();
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "Entropy initialization failed: %lx", CHIP_ERROR_INTEGER(err));
      return err;
    }
    err = SystemLayer().Init();
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "SystemLayer initialization failed: %lx", CHIP_ERROR_INTEGER(err));
      return err;
    }
    err = ConfigurationMgr().Init();
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "Configuration Manager initialization failed: %lx", CHIP_ERROR_INTEGER(err));
      return err;
    }
    err = ConnectivityMgr().UDPEndPointManager().Init(SystemLayer());
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "UDP initialization failed: %lx", CHIP_ERROR_INTEGER(err));
      return err;
    }
    err = ConnectivityMgr().Init();
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "Connectivity Manager initialization failed: %lx", CHIP_ERROR_INTEGER(err));
      return err;
    }
    return CHIP_NO_ERROR;
  }

  // Adds (handler, arg) at the head; an identical pair is not added twice.
  CHIP_ERROR _AddEventHandler(EventHandlerFunct handler, intptr_t arg) {
    for (AppEventHandler *h = mAppEventHandlerList; h != nullptr; h = h->Next) {
      if (h->Handler == handler && h->Arg == arg) return CHIP_NO_ERROR;
    }
    auto *record = static_cast<AppEventHandler *>(Platform::MemoryAlloc(sizeof(AppEventHandler)));
    VerifyOrReturnError(record != nullptr, CHIP_ERROR_NO_MEMORY);
    record->Next = mAppEventHandlerList;
    record->Handler = handler;
    record->Arg = arg;
    mAppEventHandlerList = record;
    return CHIP_NO_ERROR;
  }

  // Removes and frees every record of (handler, arg).
  void _RemoveEventHandler(EventHandlerFunct handler, intptr_t arg) {
    AppEventHandler **link = &mAppEventHandlerList;
    while (*link != nullptr) {
      AppEventHandler *h = *link;
      if (h->Handler == handler && h->Arg == arg) {
        *link = h->Next;
        Platform::MemoryFree(h);
      } else {
        link = &h->Next;
      }
    }
  }

  void _HandleServerStarted() {
    PlatformManagerDelegate *delegate = Impl()->GetDelegate();
    if (delegate == nullptr) return;
    uint32_t softwareVersion = 0;
    if (ConfigurationMgr().GetSoftwareVersion(softwareVersion) == CHIP_NO_ERROR) delegate->OnStartup(softwareVersion);
  }

  void _HandleServerShuttingDown() {
    PlatformManagerDelegate *delegate = Impl()->GetDelegate();
    if (delegate != nullptr) delegate->OnShutDown();
  }

  CHIP_ERROR _ScheduleWork(AsyncWorkFunct workFunct, intptr_t arg) {
    ChipDeviceEvent event = MakeWorkEvent(workFunct, arg);
    const CHIP_ERROR err = Impl()->PostEvent(&event);
    if (err != CHIP_NO_ERROR) ChipLogError(DeviceLayer, "Failed to schedule work: %lx", CHIP_ERROR_INTEGER(err));
    return err;
  }

  CHIP_ERROR _ScheduleBackgroundWork(AsyncWorkFunct workFunct, intptr_t arg) {
    ChipDeviceEvent event = MakeWorkEvent(workFunct, arg);
    const CHIP_ERROR err = Impl()->PostBackgroundEvent(&event);
    if (err != CHIP_NO_ERROR) {
      ChipLogError(DeviceLayer, "Failed to schedule background work: %lx", CHIP_ERROR_INTEGER(err));
    }
    return err;
  }

  // Work, lambdas and no-ops are handled here; every other event goes to
  // the connectivity manager, and public ones then to the application.
  void _DispatchEvent(const ChipDeviceEvent *event) {
    switch (event->Type) {
      case DeviceEventType::kCallWorkFunct:
        event->CallWorkFunct.WorkFunct(event->CallWorkFunct.Arg);
        return;
      case DeviceEventType::kChipLambdaEvent:
        event->LambdaEvent();
        return;
      case DeviceEventType::kNoOp:
        return;
      default:
        break;
    }
    ConnectivityMgr().OnPlatformEvent(event);
    if (event->IsPublic()) DispatchEventToApplication(event);
  }

  // Every handler in list order; each record's Next is read before its
  // handler runs, so a handler may remove itself.
  void DispatchEventToApplication(const ChipDeviceEvent *event) {
    AppEventHandler *h = mAppEventHandlerList;
    while (h != nullptr) {
      AppEventHandler *next = h->Next;
      h->Handler(event, h->Arg);
      h = next;
    }
  }

 protected:
  AppEventHandler *mAppEventHandlerList = nullptr;
  bool mMsgLayerWasActive = false;

 private:
  static ChipDeviceEvent MakeWorkEvent(AsyncWorkFunct workFunct, intptr_t arg) {
    ChipDeviceEvent event{};
    event.Type = DeviceEventType::kCallWorkFunct;
    event.CallWorkFunct.WorkFunct = workFunct;
    event.CallWorkFunct.Arg = arg;
    return event;
  }
  ImplClass *Impl() { return static_cast<ImplClass *>(this); }
};

}  // namespace Internal
}  // namespace DeviceLayer
}  // namespace chip
