// ConnectivityManagerImpl: tells the stack when the device's network comes
// and goes. It follows the Wi-Fi service's state on the record "wifi" and
// turns every publication into the four device events that make the stack
// (DNS-SD, the server) react. It also owns the pool of 64 UDP end points
// over lwIP that the stack's transports open. One instance, sInstance, reached through
// ConnectivityMgr() and ConnectivityMgrImpl().
//
// _Init runs once on the loop thread during the stack start; WifiEvent runs
// on the publishing thread (it takes the stack lock); the rest on the loop
// thread.
#pragma once

#include "matter/device_layer/connectivity_manager.h"
#include "matter/inet/udp_end_point.h"
#include "vuno/pubsub.h"

namespace chip {
namespace DeviceLayer {

class ConnectivityManagerImpl final : public ConnectivityManager,
                                      public Internal::GenericConnectivityManagerImpl<ConnectivityManagerImpl>,
                                      public Internal::GenericConnectivityManagerImpl_NoBLE<ConnectivityManagerImpl>,
                                      public Internal::GenericConnectivityManagerImpl_NoThread<ConnectivityManagerImpl>,
                                      public Internal::GenericConnectivityManagerImpl_WiFi<ConnectivityManagerImpl>,
                                      public Internal::GenericConnectivityManagerImpl_UDP<
                                          ConnectivityManagerImpl, Inet::EndPointManagerImplPool<Inet::UDPEndPointImplLwIP>> {
 public:
  // A UDP end point from the pool of 64 (null when none is free) / back.
  Inet::UDPEndPoint *CreateEndPoint();
  void ReleaseEndPoint(Inet::UDPEndPoint *endPoint);

  // Waits for the network stack (record "network"), then subscribes to
  // "wifi" (which waits until the Wi-Fi service has created it). Returns 0.
  CHIP_ERROR _Init();
  // Logs the event's type at detail level.
  void _OnPlatformEvent(const ChipDeviceEvent *event);
  // The "wifi" subscriber: message is the one-byte Wi-Fi state.
  static void WifiEvent(const void *message, void *context);

  bool IsConnected() const { return mIsConnected; }

  static ConnectivityManagerImpl sInstance;

 private:
  VunoPubSub *mWifiPubSub = nullptr;
  VunoPubSubSubscription *mPubSubSub = nullptr;
  bool mIsConnected = false;
};

}  // namespace DeviceLayer
}  // namespace chip
