// ConnectivityManager: the stack's view of the device's networks. Statically
// bound like the platform manager: each call forwards to the device's
// ConnectivityManagerImpl (the port defines the forwarders), reached through
// ConnectivityMgr(). The generic mixins below give the answers of a device
// with Wi-Fi and UDP but no BLE and no Thread.
//
// Called on the loop thread or under the stack lock.
#pragma once

#include <stdint.h>

#include "matter/core/error.h"
#include "matter/device_layer/device_event.h"
#include "matter/inet/end_point_manager.h"

namespace chip {
namespace Inet {
class UDPEndPoint;
}  // namespace Inet

namespace DeviceLayer {

class ConnectivityManagerImpl;

class ConnectivityManager {
 public:
  enum WiFiStationMode : uint8_t {
    kWiFiStationMode_NotSupported = 0,
    kWiFiStationMode_ApplicationControlled = 1,
    kWiFiStationMode_Disabled = 2,
    kWiFiStationMode_Enabled = 3,
  };

  class Delegate {
   public:
    virtual ~Delegate() = default;
  };

  CHIP_ERROR Init();
  void OnPlatformEvent(const ChipDeviceEvent *event);
  Inet::EndPointManager<Inet::UDPEndPoint> &UDPEndPointManager();

  WiFiStationMode GetWiFiStationMode();
  bool IsWiFiStationEnabled();
  bool IsWiFiStationConnected();
  bool IsBLEAdvertisingEnabled();
  CHIP_ERROR SetBLEAdvertisingEnabled(bool enabled);
  bool IsThreadEnabled();
  bool IsThreadProvisioned();

  void SetDelegate(Delegate *delegate) { mDelegate = delegate; }
  Delegate *GetDelegate() const { return mDelegate; }

 protected:
  ConnectivityManager() = default;
  ~ConnectivityManager() = default;
  Delegate *mDelegate = nullptr;

 private:
  ConnectivityManagerImpl *Impl();
};

ConnectivityManager &ConnectivityMgr();
ConnectivityManagerImpl &ConnectivityMgrImpl();

namespace Internal {

// The SDK's generic connectivity: nothing to do at a platform event.
template <class ImplClass>
class GenericConnectivityManagerImpl {
 public:
  void _OnPlatformEvent(const ChipDeviceEvent *) {}
};

// No BLE on the Matter side of this device.
template <class ImplClass>
class GenericConnectivityManagerImpl_NoBLE {
 public:
  bool _IsBLEAdvertisingEnabled() { return false; }
  CHIP_ERROR _SetBLEAdvertisingEnabled(bool) { return CHIP_ERROR_UNSUPPORTED_CHIP_FEATURE; }
};

// No Thread radio.
template <class ImplClass>
class GenericConnectivityManagerImpl_NoThread {
 public:
  bool _IsThreadEnabled() { return false; }
  bool _IsThreadProvisioned() { return false; }
};

// A Wi-Fi station that another part of the firmware drives: the stack does
// not control it.
template <class ImplClass>
class GenericConnectivityManagerImpl_WiFi {
 public:
  ConnectivityManager::WiFiStationMode _GetWiFiStationMode() {
    return ConnectivityManager::kWiFiStationMode_NotSupported;
  }
  bool _IsWiFiStationEnabled() { return false; }
  bool _IsWiFiStationConnected() { return false; }
};

// UDP end points from a pool of 64 over the given implementation, made on
// first use (a function-local static, destroyed at exit).
template <class ImplClass, class UDPEndPointManagerImpl>
class GenericConnectivityManagerImpl_UDP {
 public:
  static UDPEndPointManagerImpl &_UDPEndPointManagerImpl() {
    static UDPEndPointManagerImpl sUDPEndPointManagerImpl;
    return sUDPEndPointManagerImpl;
  }
  Inet::EndPointManager<Inet::UDPEndPoint> &_UDPEndPointManager() { return _UDPEndPointManagerImpl(); }
};

}  // namespace Internal
}  // namespace DeviceLayer
}  // namespace chip
