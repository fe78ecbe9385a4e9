// The BLE service: the record "ble", channel 5's receive callback, the
// service loop's custom events, system-request injection and the connection
// reports.
//
// Locks: `ble_lock` is held while a batch of custom events is handled;
// `mailbox_lock` owns the one system mailbox, taken by whoever fills it
// (the receive callback, an injection, a connection report) and released by
// the service thread once the mailbox has been handled. Only the service
// thread takes `ble_lock`, so the order `ble_lock` then `mailbox_lock`
// holds; the worker never waits for either.
#include <string.h>

#include "ble_internal.h"
#include "ble_worker.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/state.h"

namespace {

const char kTag[] = "BLE";
const char kRetryTag[] = "BLE_917";
constexpr uint32_t kQueueLength = 4;
constexpr uint32_t kReportQueueLength = 8;
constexpr uint32_t kLockTimeout = 100;

const BleIntercomFrameHeader *header_of(const uint8_t *frame) {
  return reinterpret_cast<const BleIntercomFrameHeader *>(frame);
}

bool valid_source_and_type(const BleIntercomFrameHeader *header) {
  const bool source = header->source == BleIntercomFrameSourceSystem || header->source == BleIntercomFrameSourceService;
  const bool type = header->frame_type == BleIntercomFrameTypeRequest || header->frame_type == BleIntercomFrameTypeResponse;
  return source && type;
}

void ble_backend_intercom_rx_callback(const uint8_t *data, size_t size, void *context) {
  vuno_assert(context != nullptr);
  Ble *ble = static_cast<Ble *>(context);
  // A frame must hold its header and the data its header announces; a
  // shorter one would run on what the mailbox held before.
  if (data == nullptr || size < BLE_INTERCOM_FRAME_HEADER_SIZE || size > BLE_INTERCOM_FRAME_MAX_SIZE ||
      header_of(data)->data_size > size - BLE_INTERCOM_FRAME_HEADER_SIZE) {
    VUNO_LOG_W(kTag, "Dropped a frame of %u bytes: size", static_cast<unsigned>(size));
    return;
  }
  const BleIntercomFrameHeader *header = header_of(data);
  if (!valid_source_and_type(header)) return;
  if (header->source == BleIntercomFrameSourceSystem) {
    if (vuno_semaphore_acquire(ble->mailbox_lock, kLockTimeout) != VunoStatusOk) {
      VUNO_LOG_W(kTag, "Packet lost!");
      return;
    }
    memcpy(&ble->mailbox, data, size);
    vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeFrameReceived);
    return;
  }
  if (header->service_index < BleServiceIndexCount && ble->services[header->service_index] != nullptr) {
    ble_service_process_mailbox(ble->services[header->service_index], data, size);
  }
}

void open_channel_and_services(Ble *ble) {
  ble->intercom_ch = intercom_channel_open(ble->intercom, IntercomChannelIdBle, ble_backend_intercom_rx_callback, ble);
  for (int n = 0; n < BleServiceIndexCount; ++n) {
    // The services of an earlier Ok stay: what they hold is the host's.
    if (ble->services[n] == nullptr) {
      ble->services[n] = ble_service_alloc(&service_config[n], ble->message_queue, ble->intercom_ch);
    }
  }
}

BleServiceStatus status_after_report(bool connected) {
  return connected ? BleServiceStatusConnected : ble_advertising_status();
}

// Sends the queued connection reports as SetStatus requests; a mailbox that
// stays busy leaves the rest for the next turn.
void send_connection_reports(Ble *ble) {
  for (;;) {
    if (vuno_message_queue_get_count(ble->reports) == 0) return;
    if (vuno_semaphore_acquire(ble->mailbox_lock, kLockTimeout) != VunoStatusOk) {
      VUNO_LOG_W(kRetryTag, "Invoke retry");
      vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeConnectionChanged);
      return;
    }
    BleConnectionReport report;
    if (vuno_message_queue_get(ble->reports, &report, 0) == VunoStatusOk) {
      ble->status = status_after_report(report.connected);
      memcpy(ble->remote_device_address, report.address, sizeof ble->remote_device_address);
      BleIntercomFrameGeneric *frame = &ble->mailbox;
      frame->header.command = BleCommandSetStatus;
      frame->header.result = 1;
      frame->header.data_size = sizeof(BleState);
      BleState state = {};
      state.status = ble->status;
      memcpy(state.remote_device_address, report.address, sizeof state.remote_device_address);
      memcpy(frame->data, &state, sizeof state);
      (void)ble_command_request_process(frame, ble);
    }
    (void)vuno_semaphore_release(ble->mailbox_lock);
  }
}

void ble_custom_event_callback(uint32_t events, void *context) {
  vuno_assert(context != nullptr);
  Ble *ble = static_cast<Ble *>(context);
  if (vuno_mutex_acquire(ble->ble_lock, kLockTimeout) != VunoStatusOk) {
    // Nothing is dropped: the bits wait for the next turn.
    VUNO_LOG_W(kTag, "Unable to lock BLE");
    vuno_event_loop_set_custom_event(ble->event_loop, events);
    return;
  }
  if (events & BleEventTypeIntercomInit) open_channel_and_services(ble);
  if (events & BleEventTypeIntercomDeinit) {
    ble_invoke_retry_command_on_internal_event(ble, BleCommandDeinit, BleEventTypeIntercomDeinit, kLockTimeout);
  }
  if (events & BleEventTypeDeviceNameChanged) {
    ble_invoke_retry_command_on_internal_event(ble, BleCommandSetDeviceName, BleEventTypeDeviceNameChanged,
                                               kLockTimeout);
  }
  if (events & BleEventTypeInitOnStart) {
    ble_invoke_retry_command_on_internal_event(ble, BleCommandInit, BleEventTypeInitOnStart, kLockTimeout);
  }
  if (events & BleEventTypeEnableOnStart) {
    ble_invoke_retry_command_on_internal_event(ble, BleCommandEnable, BleEventTypeEnableOnStart, kLockTimeout);
  }
  if (events & BleEventTypeFrameReceived) {
    (void)ble_command_engine_run(ble->engine, BleCommandEngineExtractFrameSourceIntercomBuffer);
    (void)vuno_semaphore_release(ble->mailbox_lock);
  }
  if (events & BleEventTypeConnectionChanged) send_connection_reports(ble);
  (void)vuno_mutex_release(ble->ble_lock);
}

void ble_event_loop_msg_queue_handler(VunoEventLoopObject *object, void *context) {
  vuno_assert(context != nullptr);
  Ble *ble = static_cast<Ble *>(context);
  BleServiceObject *service = nullptr;
  if (vuno_message_queue_get(ble->message_queue, &service, VunoWaitForever) != VunoStatusOk || service == nullptr) {
    VUNO_LOG_W(kTag, "Unable to get message from queue!");
    return;
  }
  const bool result = ble_service_process(service);
  ble_check_invoke_service_process_result(ble, service, result);
}

void ble_intercom_state_callback(const void *item, void *context) {
  vuno_assert(item != nullptr && context != nullptr);
  Ble *ble = static_cast<Ble *>(context);
  switch (*static_cast<const IntercomStatus *>(item)) {
    case IntercomStatusOk: vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeIntercomInit); break;
    case IntercomStatusUnknown: break;
    default: vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeIntercomDeinit); break;
  }
}

}  // namespace

Ble *ble_alloc(void) {
  Ble *ble = static_cast<Ble *>(memmgr_calloc(1, sizeof(Ble)));
  ble->status = BleServiceStatusReset;
  ble->event_loop = vuno_event_loop_alloc();
  ble->mailbox_lock = vuno_semaphore_alloc(1, 1);
  ble->ble_lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  ble->message_queue = vuno_message_queue_alloc(kQueueLength, sizeof(BleServiceObject *));
  ble->reports = vuno_message_queue_alloc(kReportQueueLength, sizeof(BleConnectionReport));
  ble->engine = ble_command_engine_alloc(ble, ble_commands, BleCommandCount, ble_command_extract_frame);
  vuno_event_loop_set_custom_event_callback(ble->event_loop, ble_custom_event_callback, ble);
  vuno_event_loop_subscribe_message_queue(ble->event_loop, ble->message_queue, VunoEventLoopEventIn,
                                          ble_event_loop_msg_queue_handler, ble);
  ble->intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  vuno_state_subscribe(intercom_get_state(ble->intercom), ble_intercom_state_callback, ble);
  ble->error = vuno_string_alloc();
  vuno_record_create("ble", ble);
  return ble;
}

void ble_invoke_retry_command_on_internal_event(Ble *ble, BleSystemCommand command, BleEventType event,
                                                uint32_t timeout) {
  if (vuno_semaphore_acquire(ble->mailbox_lock, timeout) != VunoStatusOk) {
    VUNO_LOG_W(kRetryTag, "Invoke retry");
    vuno_event_loop_set_custom_event(ble->event_loop, event);
    return;
  }
  ble->mailbox.header.source = BleIntercomFrameSourceSystem;
  ble->mailbox.header.frame_type = BleIntercomFrameTypeRequest;
  ble->mailbox.header.command = static_cast<uint8_t>(command);
  ble->mailbox.header.data_size = 0;
  vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeFrameReceived);
}

void ble_set_service_post_process_callback(Ble *ble, BleServicePostProcessCallback callback) {
  ble->service_post_process_callback = callback;
}

void ble_check_invoke_service_process_result(Ble *ble, BleServiceObject *service, bool result) {
  if (ble->service_post_process_callback != nullptr) ble->service_post_process_callback(service, result, ble);
}

void ble_connection_changed_callback(void *context, bool connected, const char *address) {
  vuno_assert(context != nullptr);
  Ble *ble = static_cast<Ble *>(context);
  BleConnectionReport report = {};
  report.connected = connected;
  memcpy(report.address, address, sizeof report.address);
  if (vuno_message_queue_put(ble->reports, &report, 0) != VunoStatusOk) {
    VUNO_LOG_W(kTag, "Connection report lost");
    return;
  }
  vuno_event_loop_set_custom_event(ble->event_loop, BleEventTypeConnectionChanged);
}

BleServiceStatus ble_advertising_status(void) {
  return ble_worker_pairing_exists() ? BleServiceStatusConnectable : BleServiceStatusAdvertising;
}

extern "C" {

int32_t ble_srv(void *argument) {
  Ble *ble = ble_alloc();
  vuno_event_loop_run(ble->event_loop);
  return 0;
}

BleServiceStatus ble_get_status(Ble *ble) {
  vuno_check(ble != nullptr);
  return static_cast<BleServiceStatus>(ble->status);
}

}  // extern "C"
