// Channel 8: the host's frames and the frames the device sends.
//
// The receive handler runs on the host link's receive thread and never
// calls the stack without its lock: the switch state, the start-up mode
// and the window opening go to the loop as scheduled work; the pairing
// codes are built under the lock. Frames other than Initialization are
// served once the server runs; until then they are dropped with a Warn.
#include <string.h>

#include "matter/app/cluster_ids.h"
#include "matter/app/clusters/on_off_server.h"
#include "matter/app/generated.h"
#include "matter/device_layer/platform_manager.h"
#include "matter_srv_internal.h"
#include "qvn/factory_data_providers.h"
#include "vuno/check.h"
#include "vuno/log.h"

using chip::DeviceLayer::PlatformMgr;
namespace OnOff = chip::app::Clusters::OnOff;

namespace {

constexpr chip::EndpointId kLightEndpoint = 1;
constexpr uint32_t kCommissioningWindowSeconds = 900;

// The switch state as scheduled work: the state rides in the argument.
void apply_switch_state(intptr_t state) {
  const chip::CommandId command = state == MatterSwitchStateOn ? OnOff::Commands::On::Id : OnOff::Commands::Off::Id;
  (void)chip::app::Clusters::OnOffServer::Instance().setOnOffValue(kLightEndpoint, command, false);
}

void apply_startup_mode(intptr_t mode) {
  if (mode <= MatterSwitchStartupModeToggle) {
    (void)OnOff::Attributes::StartUpOnOff::Set(kLightEndpoint, static_cast<uint8_t>(mode));
  } else {
    (void)OnOff::Attributes::StartUpOnOff::SetNull(kLightEndpoint);
  }
}

void open_commissioning_window(intptr_t) {
  const CHIP_ERROR err = chip::Server::GetInstance().GetCommissioningWindowManager().OpenBasicCommissioningWindow(
      chip::System::Clock::Seconds32(kCommissioningWindowSeconds), chip::CommissioningWindowAdvertisement::kAllSupported);
  if (err != CHIP_NO_ERROR) VUNO_LOG_W(kMatterSrvTag, "Commissioning window not opened: 0x%lx", CHIP_ERROR_INTEGER(err));
}

// The retry of a failed start, on the loop.
void retry_start(intptr_t context) {
  auto *srv = reinterpret_cast<MatterSrv *>(context);
  if (srv->m_serving || !srv->m_start_failed) return;
  const CHIP_ERROR err = srv->start_server();
  if (err != CHIP_NO_ERROR) {
    VUNO_LOG_E(kMatterSrvTag, "Failed to start: 0x%lx", CHIP_ERROR_INTEGER(err));
  }
}

void handle_initialization(MatterSrv *srv, const MatterIntercomFrame &frame) {
  VUNO_LOG_D(kMatterSrvTag, "Initialization frame");
  const MatterIntercomInitializationFrame &init = frame.initialization;
  if (init.cd.length > MATTER_CD_MAX_SIZE) {
    VUNO_LOG_W(kMatterSrvTag, "Initialization refused: declaration of %u bytes", static_cast<unsigned>(init.cd.length));
    return;
  }
  bool expected = false;
  if (!srv->m_initialization_taken.compare_exchange_strong(expected, true)) {
    // The first frame's data stay in force; after a failed start the frame
    // only retries it.
    if (srv->m_start_failed && srv->stack_initialized()) {
      VUNO_LOG_W(kMatterSrvTag, "Initialization frame: retrying the start");
      (void)PlatformMgr().ScheduleWork(retry_start, reinterpret_cast<intptr_t>(srv));
    } else {
      VUNO_LOG_W(kMatterSrvTag, "Initialization frame ignored: already initialised");
    }
    return;
  }
  char version[MATTER_HW_VERSION_STR_SIZE];
  memcpy(version, init.hardware_version_str, sizeof version);
  version[sizeof version - 1] = '\0';
  chip::Credentials::QVN::GetDeviceAttestationCredentialsProvider().SetCertificationDeclaration(init.cd.data,
                                                                                              init.cd.length);
  chip::DeviceLayer::QVN::GetDeviceInstanceInfoProvider().SetHardwareVersion(init.hardware_version_num, version);
  if (srv->m_start_failed && srv->stack_initialized()) {
    // The wait has ended: the loop runs and starts the server there.
    (void)PlatformMgr().ScheduleWork(retry_start, reinterpret_cast<intptr_t>(srv));
    return;
  }
  vuno_check(vuno_semaphore_release(srv->m_initialization_received) == VunoStatusOk);
}

void send_pairing_codes(MatterSrv *srv) {
  MatterIntercomFrame frame{};
  frame.type = MatterIntercomFrameTypePairingCodes;
  const chip::RendezvousInformationFlags onNetwork(chip::RendezvousInformationFlag::kOnNetwork);
  PlatformMgr().LockChipStack();
  chip::MutableCharSpan qr(frame.pairing_codes.qr_code, sizeof frame.pairing_codes.qr_code);
  chip::MutableCharSpan manual(frame.pairing_codes.manual_code, sizeof frame.pairing_codes.manual_code);
  const bool qr_ok = chip::GetQRCode(qr, onNetwork) == CHIP_NO_ERROR;
  const bool manual_ok = chip::GetManualPairingCode(manual, onNetwork) == CHIP_NO_ERROR;
  frame.pairing_codes.success = qr_ok && manual_ok ? 1 : 0;
  // Whatever a failed generator left stays, but always terminated.
  frame.pairing_codes.qr_code[sizeof frame.pairing_codes.qr_code - 1] = '\0';
  frame.pairing_codes.manual_code[sizeof frame.pairing_codes.manual_code - 1] = '\0';
  if (manual_ok) matter_hyphenate_manual_code(frame.pairing_codes.manual_code, sizeof frame.pairing_codes.manual_code);
  matter_send_frame(srv, frame);
  PlatformMgr().UnlockChipStack();
}

}  // namespace

void matter_handle_frame(const uint8_t *data, size_t size, void *context) {
  vuno_check(data != nullptr);
  vuno_check(context != nullptr);
  auto *srv = static_cast<MatterSrv *>(context);
  if (size != MATTER_INTERCOM_FRAME_SIZE) {
    VUNO_LOG_W(kMatterSrvTag, "Frame of %u bytes dropped", static_cast<unsigned>(size));
    return;
  }
  MatterIntercomFrame frame;
  memcpy(&frame, data, sizeof frame);
  if (frame.type == MatterIntercomFrameTypeInitialization) return handle_initialization(srv, frame);

  const bool served = frame.type == MatterIntercomFrameTypeSwitchState ||
                      frame.type == MatterIntercomFrameTypeSwitchStartupMode ||
                      frame.type == MatterIntercomFrameTypeReset || frame.type == MatterIntercomFrameTypeCommission;
  if (!served) {
    VUNO_LOG_W(kMatterSrvTag, "Frame of type %u dropped", static_cast<unsigned>(frame.type));
    return;
  }
  if (!srv->m_serving) {
    VUNO_LOG_W(kMatterSrvTag, "Frame of type %u dropped: not started", static_cast<unsigned>(frame.type));
    return;
  }
  switch (frame.type) {
    case MatterIntercomFrameTypeSwitchState:
      VUNO_LOG_D(kMatterSrvTag, "SwitchState frame");
      (void)PlatformMgr().ScheduleWork(apply_switch_state, frame.switch_state.state);
      break;
    case MatterIntercomFrameTypeSwitchStartupMode:
      VUNO_LOG_D(kMatterSrvTag, "SwitchStartupMode frame");
      (void)PlatformMgr().ScheduleWork(apply_startup_mode, frame.startup_mode.mode);
      break;
    case MatterIntercomFrameTypeReset:
      VUNO_LOG_D(kMatterSrvTag, "Reset frame");
      chip::Server::GetInstance().ScheduleFactoryReset();
      break;
    case MatterIntercomFrameTypeCommission:
      VUNO_LOG_D(kMatterSrvTag, "Commission frame");
      (void)PlatformMgr().ScheduleWork(open_commissioning_window, 0);
      send_pairing_codes(srv);
      break;
    default:
      break;
  }
}

void matter_send_frame(MatterSrv *srv, const MatterIntercomFrame &frame) {
  const size_t sent = intercom_tx(srv->m_intercom_ch, &frame, sizeof frame, VunoWaitForever);
  vuno_check(sent == sizeof frame);
}

void matter_send_state_update(MatterSrv *srv, bool on) {
  MatterIntercomFrame frame{};
  frame.type = MatterIntercomFrameTypeSwitchState;
  frame.switch_state.state = on ? MatterSwitchStateOn : MatterSwitchStateOff;
  matter_send_frame(srv, frame);
}

void matter_send_current_state(MatterSrv *srv) {
  bool on = false;
  if (chip::app::Clusters::OnOffServer::Instance().getOnOffValue(kLightEndpoint, &on) ==
      chip::Protocols::InteractionModel::Status::Success) {
    matter_send_state_update(srv, on);
  }
}

void matter_send_fabric_count_update(MatterSrv *srv) {
  MatterIntercomFrame frame{};
  frame.type = MatterIntercomFrameTypeFabricCountUpdate;
  frame.fabric_count_update.fabric_count = chip::Server::GetInstance().GetFabricTable().FabricCount();
  matter_send_frame(srv, frame);
}

void matter_send_commission_status(MatterSrv *srv, MatterCommissioningStatus status) {
  MatterIntercomFrame frame{};
  frame.type = MatterIntercomFrameTypeCommissionStatus;
  frame.commission_status.status = status;
  matter_send_frame(srv, frame);
}

void matter_send_backend_ready(MatterSrv *srv) {
  MatterIntercomFrame frame{};
  frame.type = MatterIntercomFrameTypeBackendReady;
  matter_send_frame(srv, frame);
}

extern "C" void matter_hyphenate_manual_code(char *buffer, size_t buffer_size) {
  vuno_check(buffer != nullptr);
  vuno_check(buffer_size >= MATTER_MANUAL_CODE_SIZE);
  size_t length = 0;
  while (length < buffer_size && buffer[length] != '\0') ++length;
  vuno_check(length < buffer_size);
  if (length == 0) return;
  vuno_check(length == 11 || length == 21);
  size_t at = 4;
  bool four = false;
  while (at < length) {
    memmove(buffer + at + 1, buffer + at, length - at + 1);
    buffer[at] = '-';
    ++length;
    at += 1 + (four ? 4 : 3);
    four = !four;
  }
}
