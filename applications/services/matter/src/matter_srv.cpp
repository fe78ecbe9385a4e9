// The Matter service's start-up and thread body.
//
// The start waits for the host's Initialization frame before it takes the
// stack lock: the Wi-Fi thread takes that lock (with the "wifi" pubsub's
// mutex held) to post its events, and holding it through the wait would
// stall the Wi-Fi service and, behind it, the host link that brings the
// frame.
//
// A failed start (no frame within 5000 ms, or a server error) is logged;
// the loop then runs anyway, so that the events posted meanwhile (four per
// Wi-Fi change) are drained instead of filling the queue, and a later
// Initialization frame retries the start there.
#include "matter_srv_internal.h"

#include "matter/app/attribute_storage.h"
#include "matter/core/memory.h"
#include "matter_data_model.h"
#include "matter/device_layer/device_attestation_credentials_provider.h"
#include "matter/device_layer/device_info_provider.h"
#include "matter/device_layer/platform_manager.h"
#include "qvn/device_info_provider_impl.h"
#include "qvn/diagnostic_data_provider_impl.h"
#include "qvn/factory_data_providers.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"

using chip::DeviceLayer::PlatformMgr;

MatterSrv *matter_global_srv = nullptr;

MatterSrv::MatterSrv()
    : m_identify(1, matter_start_blinking, matter_stop_blinking,
                 chip::app::Clusters::Identify::IdentifyTypeEnum::kVisibleIndicator, nullptr,
                 chip::app::Clusters::Identify::EffectIdentifierEnum::kBlink,
                 chip::app::Clusters::Identify::EffectVariantEnum::kDefault) {
  m_status_lights = static_cast<StatusLights *>(vuno_record_open("status_lights"));
  m_initialization_received = vuno_semaphore_alloc(1, 0);
}

CHIP_ERROR MatterSrv::init() {
  ReturnErrorOnFailure(chip::Platform::MemoryInit());
  ReturnErrorOnFailure(PlatformMgr().InitChipStack());
  m_stack_initialized = true;

  auto *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  m_intercom_ch = intercom_channel_open(intercom, IntercomChannelIdMatter, matter_handle_frame, this);

  if (vuno_semaphore_acquire(m_initialization_received, kMatterInitializationWaitMs) != VunoStatusOk) {
    m_start_failed = true;
    // A frame that came between the time-out and the flag released the
    // semaphore instead of scheduling the retry.
    if (vuno_semaphore_acquire(m_initialization_received, 0) != VunoStatusOk) return CHIP_ERROR_TIMEOUT;
  }

  PlatformMgr().LockChipStack();
  const CHIP_ERROR err = start_server();
  PlatformMgr().UnlockChipStack();
  return err;
}

CHIP_ERROR MatterSrv::start_server() {
  chip::DeviceLayer::SetDeviceInfoProvider(&chip::DeviceLayer::QVN::GetDeviceInfoProvider());
  chip::DeviceLayer::SetDeviceInstanceInfoProvider(&chip::DeviceLayer::QVN::GetDeviceInstanceInfoProvider());
  chip::DeviceLayer::SetCommissionableDataProvider(&chip::DeviceLayer::QVN::GetCommissionableDataProvider());
  chip::DeviceLayer::SetDiagnosticDataProvider(&chip::DeviceLayer::GetDiagnosticDataProviderImpl());
  chip::Credentials::SetDeviceAttestationCredentialsProvider(
      &chip::Credentials::QVN::GetDeviceAttestationCredentialsProvider());

  chip::app::SetGeneratedDataModel(&matter_data_model::matter_generated_data_model());
  CHIP_ERROR err = m_server_init_params.InitializeStaticResourcesBeforeServerInit();
  if (err == CHIP_NO_ERROR) err = chip::Server::GetInstance().Init(m_server_init_params);
  if (err != CHIP_NO_ERROR) {
    m_start_failed = true;
    return err;
  }
  m_start_failed = false;

  chip::Server &server = chip::Server::GetInstance();
  chip::DeviceLayer::QVN::GetDeviceInfoProvider().SetStorageDelegate(&server.GetPersistentStorage());
  (void)PlatformMgr().AddEventHandler(matter_device_event, reinterpret_cast<intptr_t>(this));
  (void)server.GetFabricTable().AddFabricDelegate(&m_fabric_delegate);

  matter_send_current_state(this);
  matter_send_fabric_count_update(this);
  matter_send_backend_ready(this);
  m_serving = true;
  return CHIP_NO_ERROR;
}

int32_t matter_srv(void *) {
  auto *srv = new MatterSrv();
  matter_global_srv = srv;
  const CHIP_ERROR err = srv->init();
  if (err != CHIP_NO_ERROR) {
    VUNO_LOG_E(kMatterSrvTag, "Failed to start: 0x%lx", static_cast<unsigned long>(CHIP_ERROR_INTEGER(err)));
    if (!srv->stack_initialized()) {
      // Without a stack there is no loop to run and nothing to drain.
      for (;;) vuno_thread_suspend(vuno_thread_get_current_id());
    }
  }
  PlatformMgr().RunEventLoop();
  return 0;
}
