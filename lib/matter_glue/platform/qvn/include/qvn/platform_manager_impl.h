// PlatformManagerImpl: the device's platform manager (one instance,
// sInstance, reached through PlatformMgr() and PlatformMgrImpl()). Its
// stack start runs the key-value store, the real-time clock, the random
// hook of the elliptic-curve code, the port's and the SDK's generic starts,
// then arms the hourly operational-hours count.
//
// Thread rules are the generic halves' (see generic_platform_manager_impl_vuno.h).
#pragma once

#include "matter/device_layer/platform_manager.h"
#include "matter/system/layer.h"
#include "qvn/generic_platform_manager_impl_vuno.h"

namespace chip {
namespace DeviceLayer {

class PlatformManagerImpl final : public PlatformManager,
                                  public Internal::GenericPlatformManagerImpl_Vuno<PlatformManagerImpl> {
 public:
  // The whole stack start (once; see the implementation for its steps).
  CHIP_ERROR _InitChipStack();

  // Hourly system-layer timer callback: adds one to the stored total of
  // operational hours and starts itself again. Loop thread.
  static void UpdateOperationalHours(System::Layer *systemLayer, void *appState);

  static constexpr uint32_t kOperationalHoursTickMs = 3600u * 1000u;

  // The random hook given to the elliptic-curve code: fills `dest` with
  // `size` random bytes under the random mutex; returns `size` on success,
  // 0 on failure. Thread-safe; NOT interrupt-safe.
  static int uECC_RNG_Function(uint8_t *dest, unsigned int size);

  static PlatformManagerImpl sInstance;
};

}  // namespace DeviceLayer
}  // namespace chip
