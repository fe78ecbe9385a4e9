// What the stack calls back on the loop thread: device events, attribute
// changes, fabric removals and the Identify cluster.
#include "matter/app/cluster_ids.h"
#include "matter/app/data_model_types.h"
#include "matter/device_layer/device_event.h"
#include "matter/device_layer/platform_manager.h"
#include "matter_srv_internal.h"
#include "toolbox/color.h"
#include "vuno/check.h"
#include "vuno/log.h"

using chip::DeviceLayer::ChipDeviceEvent;
namespace DeviceEventType = chip::DeviceLayer::DeviceEventType;

namespace {

// The Identify blink: b 0x00, g 0xAA, r 0xFF, a 0xFF.
Color identify_color() {
  Color color{};
  color.b = 0x00;
  color.g = 0xAA;
  color.r = 0xFF;
  color.a = 0xFF;
  return color;
}

}  // namespace

void matter_restart_dnssd() {
  ChipDeviceEvent event{};
  event.Type = DeviceEventType::kDnssdRestartNeeded;
  chip::DeviceLayer::PlatformMgr().PostEventOrDie(&event);
}

void QvnFabricTableDelegate::OnFabricRemoved(const chip::FabricTable &, chip::FabricIndex) {
  matter_restart_dnssd();
  if (matter_global_srv != nullptr) matter_send_fabric_count_update(matter_global_srv);
}

void matter_device_event(const ChipDeviceEvent *event, intptr_t arg) {
  auto *srv = reinterpret_cast<MatterSrv *>(arg);
  switch (event->Type) {
    case DeviceEventType::kSecureSessionEstablished:
      if (event->SecureSessionEstablished.SessionType ==
          static_cast<uint8_t>(chip::DeviceLayer::SecureSessionType::kPASE)) {
        VUNO_LOG_I(kMatterSrvTag, "PASE established");
        matter_send_commission_status(srv, MatterCommissioningStatusStarted);
      }
      break;
    case DeviceEventType::kFailSafeTimerExpired:
      VUNO_LOG_I(kMatterSrvTag, "Fail-safe expired");
      matter_send_commission_status(srv, MatterCommissioningStatusFailed);
      break;
    case DeviceEventType::kCommissioningComplete:
      VUNO_LOG_I(kMatterSrvTag, "Commissioning complete");
      matter_restart_dnssd();
      matter_send_commission_status(srv, MatterCommissioningStatusComplete);
      matter_send_fabric_count_update(srv);
      break;
    default:
      break;
  }
}

// Reports every change of the light to the host, whatever its source, once
// the first frames have gone out (the start sends the current state).
void MatterPostAttributeChangeCallback(const chip::app::ConcreteAttributePath &path, uint8_t, uint16_t size,
                                       uint8_t *value) {
  MatterSrv *srv = matter_global_srv;
  if (srv == nullptr || srv->m_intercom_ch == nullptr || !srv->m_serving) return;
  if (path.mClusterId != chip::app::Clusters::OnOff::Id ||
      path.mAttributeId != chip::app::Clusters::OnOff::Attributes::OnOff::Id || size == 0 || value == nullptr) {
    return;
  }
  matter_send_state_update(srv, value[0] != 0);
}

void matter_start_blinking(chip::Identify *identify) {
  vuno_check(identify != nullptr);
  if (matter_global_srv == nullptr) return;
  status_lights_run_preset(matter_global_srv->m_status_lights, StatusLightsPresetBlink, identify_color());
}

void matter_stop_blinking(chip::Identify *identify) {
  vuno_check(identify != nullptr);
  if (matter_global_srv == nullptr) return;
  status_lights_run_preset(matter_global_srv->m_status_lights, StatusLightsPresetOff, identify_color());
}
