// The connectivity manager: Wi-Fi state into device events.
#include "qvn/connectivity_manager_impl.h"

#include "matter/core/logging.h"
#include "matter/device_layer/platform_manager.h"
#include "network.h"
#include "vuno/record.h"

namespace chip {
namespace DeviceLayer {
namespace {

// The Wi-Fi service's states as published on "wifi".
constexpr uint8_t kWifiBackendStateConnected = 1;

}  // namespace

// Both accessors below hand out this one object, so the connection flag and the Wi-Fi subscription
// are shared by the whole program.
ConnectivityManagerImpl ConnectivityManagerImpl::sInstance;

ConnectivityManager &ConnectivityMgr() { return ConnectivityManagerImpl::sInstance; }
ConnectivityManagerImpl &ConnectivityMgrImpl() { return ConnectivityManagerImpl::sInstance; }

// The downcast is valid only when the base object really is part of a ConnectivityManagerImpl, as
// sInstance is. The public methods that follow reach their underscore-prefixed counterparts
// through it, without virtual calls.
ConnectivityManagerImpl *ConnectivityManager::Impl() { return static_cast<ConnectivityManagerImpl *>(this); }
CHIP_ERROR ConnectivityManager::Init() { return Impl()->_Init(); }
void ConnectivityManager::OnPlatformEvent(const ChipDeviceEvent *event) { Impl()->_OnPlatformEvent(event); }
ConnectivityManager::WiFiStationMode ConnectivityManager::GetWiFiStationMode() { return Impl()->_GetWiFiStationMode(); }
bool ConnectivityManager::IsWiFiStationEnabled() { return Impl()->_IsWiFiStationEnabled(); }
bool ConnectivityManager::IsWiFiStationConnected() { return Impl()->_IsWiFiStationConnected(); }
bool ConnectivityManager::IsBLEAdvertisingEnabled() { return Impl()->_IsBLEAdvertisingEnabled(); }
CHIP_ERROR ConnectivityManager::SetBLEAdvertisingEnabled(bool enabled) {
  return Impl()->_SetBLEAdvertisingEnabled(enabled);
}
bool ConnectivityManager::IsThreadEnabled() { return Impl()->_IsThreadEnabled(); }
bool ConnectivityManager::IsThreadProvisioned() { return Impl()->_IsThreadProvisioned(); }
Inet::EndPointManager<Inet::UDPEndPoint> &ConnectivityManager::UDPEndPointManager() {
  return Impl()->_UDPEndPointManager();
}

Inet::UDPEndPoint *ConnectivityManagerImpl::CreateEndPoint() { return _UDPEndPointManager().CreateEndPoint(); }
void ConnectivityManagerImpl::ReleaseEndPoint(Inet::UDPEndPoint *endPoint) {
  _UDPEndPointManager().ReleaseEndPoint(endPoint);
}

// Run this before relying on the connection state, and on the thread that will use the network,
// because the network setup applies to the calling thread only.
CHIP_ERROR ConnectivityManagerImpl::_Init() {
  network_init_current_thread(static_cast<Network *>(vuno_record_open("network")));
  // Cleared before subscribing, so that a state delivered by the new subscription is not
  // overwritten with false.
  mIsConnected = false;
  mWifiPubSub = static_cast<VunoPubSub *>(vuno_record_open("wifi"));
  // Passing this as the context lets the static WifiEvent find its object again, so the instance
  // must outlive the subscription.
  mPubSubSub = vuno_pubsub_subscribe(mWifiPubSub, WifiEvent, this);
  return CHIP_NO_ERROR;
}

void ConnectivityManagerImpl::_OnPlatformEvent(const ChipDeviceEvent *event) {
  ChipLogDetail(DeviceLayer, "Platform event of type %hu", event->Type);
}

// Turns one state byte into the connection flag and four device events. State 1 gives Established
// and an assigned IPv6 address; another value, such as 0 or 2, gives Lost. The new state is not
// compared with the old one, so a repeated state posts all four events again.
void ConnectivityManagerImpl::WifiEvent(const void *message, void *context) {
  const uint8_t state = *static_cast<const uint8_t *>(message);
  auto *self = static_cast<ConnectivityManagerImpl *>(context);
  ChipLogDetail(DeviceLayer, "ConnectivityManagerImpl::WifiEvent(%d)", state);

  // The lock is held until the last event is posted, so code that takes the same lock sees the
  // flag and its events change together.
  PlatformMgr().LockChipStack();
  const bool connected = state == kWifiBackendStateConnected;
  const ConnectivityChange change = connected ? kConnectivity_Established : kConnectivity_Lost;
  // Set before the events are posted, so a handler that asks for the connection state gets the new
  // one.
  self->mIsConnected = connected;

  ChipDeviceEvent event{};
  event.Type = DeviceEventType::kWiFiConnectivityChange;
  event.WiFiConnectivityChange.Result = change;
  PlatformMgr().PostEventOrDie(&event);

  // Resetting the whole event keeps fields of the previous type from carrying over into the next.
  event = ChipDeviceEvent{};
  event.Type = DeviceEventType::kInternetConnectivityChange;
  // Only IPv6 follows the Wi-Fi state; IPv4 is reported as unchanged in both directions.
  event.InternetConnectivityChange.IPv4 = kConnectivity_NoChange;
  event.InternetConnectivityChange.IPv6 = change;
  PlatformMgr().PostEventOrDie(&event);

  event = ChipDeviceEvent{};
  event.Type = DeviceEventType::kInterfaceIpAddressChanged;
  event.InterfaceIpAddressChanged.Type =
      connected ? InterfaceIpChangeType::kIpV6_Assigned : InterfaceIpChangeType::kIpV6_Lost;
  PlatformMgr().PostEventOrDie(&event);

  // Posted on loss as well as on connection, and after the address event.
  event = ChipDeviceEvent{};
  event.Type = DeviceEventType::kDnssdRestartNeeded;
  PlatformMgr().PostEventOrDie(&event);

  PlatformMgr().UnlockChipStack();
}

}  // namespace DeviceLayer
}  // namespace chip
