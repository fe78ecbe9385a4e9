// ChipDeviceEvent: what the platform's event queue carries, 40 bytes copied
// by value. A 16-bit type says what the union holds. Types with bit 15 set
// are public (they reach the application's handlers); the others are the
// device layer's own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "matter/core/ids.h"
#include "matter/system/lambda_bridge.h"

namespace chip {
namespace DeviceLayer {

using AsyncWorkFunct = void (*)(intptr_t arg);

namespace DeviceEventType {

constexpr uint16_t kRange_Public = 0x8000;

inline bool IsPublic(uint16_t type) { return (type & kRange_Public) != 0; }
inline bool IsInternal(uint16_t type) { return !IsPublic(type); }

enum InternalEventTypes : uint16_t {
  kNoOp = 1,
  kCallWorkFunct = 2,
  kChipLambdaEvent = 3,
  kChipSystemLayerEvent = 4,
};

enum PublicEventTypes : uint16_t {
  kWiFiConnectivityChange = 0x8000,
  kThreadConnectivityChange = 0x8001,
  kInternetConnectivityChange = 0x8002,
  kServiceConnectivityChange = 0x8003,
  kServiceProvisioningChange = 0x8004,
  kTimeSyncChange = 0x8005,
  kCHIPoBLEConnectionEstablished = 0x8006,
  kCHIPoBLEConnectionClosed = 0x8007,
  kCloseAllBleConnections = 0x8008,
  kWiFiDeviceAvailable = 0x8009,
  kOperationalNetworkStarted = 0x800A,
  kThreadStateChange = 0x800B,
  kThreadInterfaceStateChange = 0x800C,
  kCHIPoBLEAdvertisingChange = 0x800D,
  kInterfaceIpAddressChanged = 0x800E,
  kCommissioningComplete = 0x800F,
  kFailSafeTimerExpired = 0x8010,
  kOperationalNetworkEnabled = 0x8011,
  kDnssdInitialized = 0x8012,
  kDnssdRestartNeeded = 0x8013,
  kBindingsChangedViaCluster = 0x8014,
  kOtaStateChanged = 0x8015,
  kServerReady = 0x8016,
  kBLEDeinitialized = 0x8017,
  kSecureSessionEstablished = 0x8018,
};

}  // namespace DeviceEventType

enum ConnectivityChange : int8_t {
  kConnectivity_NoChange = 0,
  kConnectivity_Established = 1,
  kConnectivity_Lost = -1,
};

enum class InterfaceIpChangeType : uint8_t {
  kIpV4_Assigned = 0,
  kIpV4_Lost = 1,
  kIpV6_Assigned = 2,
  kIpV6_Lost = 3,
};

struct ChipDeviceEvent {
  uint16_t Type;
  // The union starts at byte 8 and holds at most 32 bytes, on every target.
  union alignas(8) {
    uint8_t Raw[32];
    struct {
      AsyncWorkFunct WorkFunct;
      intptr_t Arg;
    } CallWorkFunct;
    LambdaBridge LambdaEvent;
    struct {
      ConnectivityChange Result;
    } WiFiConnectivityChange;
    struct {
      ConnectivityChange IPv4;
      ConnectivityChange IPv6;
    } InternetConnectivityChange;
    struct {
      InterfaceIpChangeType Type;
    } InterfaceIpAddressChanged;
    struct {
      uint64_t PeerNodeId;
      uint8_t FabricIndex;
      uint8_t SessionType;
      bool LocalInitiator;
    } SecureSessionEstablished;
    struct {
      uint64_t nodeId;
      FabricIndex fabricIndex;
    } CommissioningComplete;
    struct {
      FabricIndex fabricIndex;
      bool addNocCommandHasBeenInvoked;
      bool updateNocCommandHasBeenInvoked;
    } FailSafeTimerExpired;
  };

  bool IsPublic() const { return DeviceEventType::IsPublic(Type); }
  bool IsInternal() const { return DeviceEventType::IsInternal(Type); }
};

static_assert(sizeof(ChipDeviceEvent) == 40, "a device event is 40 bytes in the queue");

// A secure session's kind in kSecureSessionEstablished.
enum class SecureSessionType : uint8_t {
  kCASE = 0,
  kPASE = 1,
};

}  // namespace DeviceLayer
}  // namespace chip
