// The Matter service's object, shared by its start-up, its frame handler
// and the stack's callbacks.
#pragma once

#include <atomic>

#include "intercom.h"
#include "matter/app/clusters/identify.h"
#include "matter/core/error.h"
#include "matter/device_layer/device_event.h"
#include "matter/server/fabric_table.h"
#include "matter/server/server.h"
#include "matter_srv.h"
#include "status_lights.h"
#include "vuno/semaphore.h"

constexpr char kMatterSrvTag[] = "MatterSrv";
// How long the start waits for the host's Initialization frame.
constexpr uint32_t kMatterInitializationWaitMs = 5000;

class QvnFabricTableDelegate : public chip::FabricTable::Delegate {
 public:
  void OnFabricRemoved(const chip::FabricTable &table, chip::FabricIndex index) override;
};

class MatterSrv {
 public:
  MatterSrv();

  // Start-up: the stack, the channel, the wait for the host, the server.
  CHIP_ERROR init();
  // Installs the providers and starts the server (the stack lock held);
  // sends the first frames. Also the retry after a failed start.
  CHIP_ERROR start_server();
  // Whether the Matter stack itself runs (its loop can drain events).
  bool stack_initialized() const { return m_stack_initialized; }

  IntercomChannel *m_intercom_ch = nullptr;
  StatusLights *m_status_lights = nullptr;
  VunoSemaphore *m_initialization_received = nullptr;
  chip::CommonCaseDeviceServerInitParams m_server_init_params;
  QvnFabricTableDelegate m_fabric_delegate;
  chip::Identify m_identify;

  // The first Initialization frame's data were taken (once per boot).
  std::atomic<bool> m_initialization_taken{false};
  // The server runs and the first frames went to the host.
  std::atomic<bool> m_serving{false};
  // A start failed; a later Initialization frame retries it.
  std::atomic<bool> m_start_failed{false};
  bool m_stack_initialized = false;
};

extern MatterSrv *matter_global_srv;

// The channel-8 receive callback (the host link's receive thread).
void matter_handle_frame(const uint8_t *data, size_t size, void *context);
// Sends one frame on channel 8, waiting without limit; a short send is fatal.
void matter_send_frame(MatterSrv *srv, const MatterIntercomFrame &frame);
void matter_send_state_update(MatterSrv *srv, bool on);
void matter_send_current_state(MatterSrv *srv);
void matter_send_fabric_count_update(MatterSrv *srv);
void matter_send_commission_status(MatterSrv *srv, MatterCommissioningStatus status);
void matter_send_backend_ready(MatterSrv *srv);
void matter_restart_dnssd();
void matter_device_event(const chip::DeviceLayer::ChipDeviceEvent *event, intptr_t arg);
void matter_start_blinking(chip::Identify *identify);
void matter_stop_blinking(chip::Identify *identify);
