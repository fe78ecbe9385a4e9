// One mirrored GATT service: frames from the host in, the values the central
// wrote out, each characteristic's state machine in between.
#include <stdarg.h>
#include <string.h>

#include "ble_service_object.h"
#include "ble_worker.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace {

const char kBaseTag[] = "BleServiceBase";
const char kTag[] = "BleService917";
constexpr uint32_t kServiceLockTimeout = 5000;
constexpr uint32_t kQueueTimeout = 100;
constexpr uint32_t kTxTimeout = 1000;

const BleIntercomFrameHeader *header_of(const uint8_t *frame) {
  return reinterpret_cast<const BleIntercomFrameHeader *>(frame);
}

// The central's value reaches the central; the host's confirmation answers
// the central's pending write.
void ble_characteristic_update_callback(size_t size, const uint8_t *data, void *context) {
  BleCharacteristicObject *c = static_cast<BleCharacteristicObject *>(context);
  ble_worker_send(c->handle, size, data, c->cccd_value);
}

void ble_char_tx_done_cb(void *context) {
  BleCharacteristicObject *c = static_cast<BleCharacteristicObject *>(context);
  ble_worker_receive_confirm(c->handle, c->cccd_value);
}

// Applies the records of a service payload in order; false at the first one
// refused (what came before stays applied).
bool parse(BleServiceObject *service, size_t size, const uint8_t *data) {
  if (size < sizeof(uint32_t)) return false;
  uint32_t count;
  memcpy(&count, data, sizeof count);
  size_t at = sizeof count;
  for (uint32_t n = 0; n < count; ++n) {
    if (size - at < sizeof(BleCharacteristicDataHeader)) return false;
    BleCharacteristicDataHeader header;
    memcpy(&header, data + at, sizeof header);
    at += sizeof header;
    if (size - at < header.data_size) return false;
    const uint8_t *value = data + at;
    at += header.data_size;
    if (header.index >= service->config->char_count) continue;
    if (!ble_characteristic_decode(&service->chars[header.index], &header, value)) return false;
  }
  return true;
}

bool ble_service_command_handler_init(BleServiceObject *service, size_t size, const uint8_t *data) {
  if (size == 0) {
    ble_service_set_error(service, "Empty init data");
    return false;
  }
  if (!ble_worker_exists()) {
    VUNO_LOG_W(kTag, "%s - init before the system init, refused", service->config->name);
    return false;
  }
  if (!parse(service, size, data)) {
    ble_service_set_error(service, "Failed to parse service data");
    return false;
  }
  for (uint8_t n = 0; n < service->config->char_count; ++n) {
    BleCharacteristicObject *c = &service->chars[n];
    ble_characteristic_register_tx_done_callback(c, ble_char_tx_done_cb, c);
    ble_characteristic_register_update_callback(c, ble_characteristic_update_callback, c);
  }
  if (!ble_worker_register_service(service)) {
    ble_service_set_error(service, "Failed to register service");
    return false;
  }
  service->ready = true;
  return ble_service_send_data(service, BleServiceCommandInit, BleIntercomFrameTypeResponse, false);
}

bool ble_service_command_handler_deinit(BleServiceObject *, size_t, const uint8_t *) { return false; }

bool ble_service_command_handler_run(BleServiceObject *service, size_t, const uint8_t *) {
  (void)ble_service_send_data(service, BleServiceCommandUpdate, BleIntercomFrameTypeRequest, true);
  return false;
}

// The records applied before a refused one are acknowledged all the same,
// so their change tokens come back and the host learns which values took.
bool ble_service_command_handler_update(BleServiceObject *service, size_t size, const uint8_t *data) {
  const bool parsed = parse(service, size, data);
  if (!parsed) VUNO_LOG_W(kTag, "%s - update decode error", service->config->name);
  const bool sent = ble_service_send_data(service, BleServiceCommandUpdate, BleIntercomFrameTypeResponse, true);
  return parsed && sent;
}

}  // namespace

BleServiceObject *ble_service_alloc(const BleServiceDescriptor *descriptor, VunoMessageQueue *queue,
                                    IntercomChannel *channel) {
  vuno_assert(descriptor != nullptr && queue != nullptr && channel != nullptr);
  BleServiceObject *service = static_cast<BleServiceObject *>(memmgr_calloc(1, sizeof(BleServiceObject)));
  service->config = descriptor;
  service->message_queue = queue;
  service->intercom_ch = channel;
  service->service_lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  service->input_frame = ble_service_frame_alloc();
  service->output_frame = ble_service_frame_alloc();
  service->error = vuno_string_alloc();
  service->chars = static_cast<BleCharacteristicObject *>(
      memmgr_calloc(descriptor->char_count, sizeof(BleCharacteristicObject)));
  for (uint8_t n = 0; n < descriptor->char_count; ++n) {
    ble_characteristic_alloc(&service->chars[n], &descriptor->char_descriptors[n], service);
  }
  return service;
}

bool ble_service_is_ready(BleServiceObject *service) { return service != nullptr && service->ready; }

void ble_service_set_error(BleServiceObject *service, const char *format, ...) {
  va_list args;
  va_start(args, format);
  (void)vuno_string_vprintf(service->error, format, args);
  va_end(args);
  service->ready = false;
  VUNO_LOG_W(kTag, "%s - %s", service->config->name, vuno_string_get_cstr(service->error));
}

bool ble_service_lock(BleServiceObject *service) {
  if (vuno_mutex_acquire(service->service_lock, kServiceLockTimeout) == VunoStatusOk) return true;
  VUNO_LOG_W(kBaseTag, "%s - service lock failed", service->config->name);
  return false;
}

bool ble_service_unlock(BleServiceObject *service) {
  if (vuno_mutex_release(service->service_lock) == VunoStatusOk) return true;
  VUNO_LOG_W(kBaseTag, "%s - service unlock failed", service->config->name);
  return false;
}

BleCharacteristicObject *ble_service_get_char(BleServiceObject *service, uint16_t index) {
  vuno_check(index < service->config->char_count);
  return &service->chars[index];
}

void ble_service_process_mailbox(BleServiceObject *service, const uint8_t *frame, size_t size) {
  vuno_assert(service != nullptr && frame != nullptr);
  if (size < BLE_INTERCOM_FRAME_HEADER_SIZE || header_of(frame)->data_size > size - BLE_INTERCOM_FRAME_HEADER_SIZE) {
    return;
  }
  if (!ble_service_frame_lock(service->input_frame)) return;
  ble_service_frame_append_data(service->input_frame, frame,
                                BLE_INTERCOM_FRAME_HEADER_SIZE + header_of(frame)->data_size);
  BleServiceObject *job = service;
  if (vuno_message_queue_put(service->message_queue, &job, kQueueTimeout) != VunoStatusOk) {
    VUNO_LOG_W(kTag, "%s - unable to enqueue for processing", service->config->name);
    ble_service_frame_unlock(service->input_frame);
  }
}

void ble_service_enqueue_run(BleServiceObject *service) {
  BleServiceObject *job = service;
  if (vuno_message_queue_put(service->message_queue, &job, kQueueTimeout) != VunoStatusOk) {
    VUNO_LOG_W(kTag, "%s - unable to enqueue for processing", service->config->name);
  }
}

bool ble_service_process(BleServiceObject *service) {
  vuno_assert(service != nullptr);
  if (!ble_service_lock(service)) return false;
  bool result = false;
  BleServiceFrame *input = service->input_frame;
  if (ble_service_frame_pending(input)) {
    const uint8_t *frame = ble_service_frame_get_data_ptr(input);
    const BleIntercomFrameHeader *header = header_of(frame);
    if (header->result == 0) {
      ble_service_set_error(service, "Error, frame_type: %d, cmd: %d", header->frame_type, header->command);
    } else {
      result = ble_service_target_execute(service, static_cast<BleIntercomFrameType>(header->frame_type),
                                          header->command, header->data_size, frame + BLE_INTERCOM_FRAME_HEADER_SIZE);
    }
    ble_service_frame_unlock(input);
  } else {
    result = ble_service_target_execute(service, BleIntercomFrameTypeRequest, BleServiceCommandRun, 0, nullptr);
  }
  (void)ble_service_unlock(service);
  return result;
}

bool ble_service_target_execute(BleServiceObject *service, BleIntercomFrameType, uint8_t command, size_t data_size,
                                const uint8_t *data) {
  switch (command) {
    case BleServiceCommandInit: return ble_service_command_handler_init(service, data_size, data);
    case BleServiceCommandDeinit: return ble_service_command_handler_deinit(service, data_size, data);
    case BleServiceCommandRun: return ble_service_command_handler_run(service, data_size, data);
    case BleServiceCommandUpdate: return ble_service_command_handler_update(service, data_size, data);
    default: return false;
  }
}

void ble_service_deinit(BleServiceObject *service) {
  if (service == nullptr) return;
  if (!ble_service_lock(service)) return;
  (void)ble_service_target_execute(service, BleIntercomFrameTypeRequest, BleServiceCommandDeinit, 0, nullptr);
  ble_service_frame_unlock(service->input_frame);
  ble_service_frame_unlock(service->output_frame);
  for (uint8_t n = 0; n < service->config->char_count; ++n) ble_characteristic_reset(&service->chars[n]);
  service->ready = false;
  (void)ble_service_unlock(service);
}

bool ble_service_send_data(BleServiceObject *service, BleServiceCommandEnum command, BleIntercomFrameType frame_type,
                           bool modified_only) {
  uint32_t count = 0;
  size_t size = sizeof(uint32_t);
  for (uint8_t n = 0; n < service->config->char_count; ++n) {
    BleCharacteristicObject *c = &service->chars[n];
    if (modified_only && !ble_characteristic_is_modified(c)) continue;
    const size_t encoded = ble_characteristic_encoded_size(c);
    if (encoded == 0) continue;
    count++;
    size += encoded;
  }
  if (count == 0) return false;
  uint8_t *pack = static_cast<uint8_t *>(memmgr_malloc(size));
  memcpy(pack, &count, sizeof count);
  size_t at = sizeof count;
  for (uint8_t n = 0; n < service->config->char_count; ++n) {
    BleCharacteristicObject *c = &service->chars[n];
    if (modified_only && !ble_characteristic_is_modified(c)) continue;
    at += ble_characteristic_encode(c, pack + at);
  }
  vuno_check(at == size);
  const bool sent = ble_service_prepare_send_intercom_frame(service, frame_type, command, true, size, pack);
  memmgr_free(pack);
  return sent;
}

bool ble_service_prepare_send_intercom_frame(BleServiceObject *service, BleIntercomFrameType frame_type,
                                             BleServiceCommandEnum command, bool result, size_t data_size,
                                             const uint8_t *data) {
  BleIntercomFrameHeader header = {};
  header.result = result ? 1 : 0;
  header.command = static_cast<uint8_t>(command);
  header.service_index = static_cast<uint16_t>(service->config->index);
  header.num = service->sequence_num;
  header.source = BleIntercomFrameSourceService;
  header.frame_type = static_cast<uint8_t>(frame_type);
  header.data_size = static_cast<uint32_t>(data_size);
  if (BLE_INTERCOM_FRAME_HEADER_SIZE + data_size > BLE_INTERCOM_FRAME_MAX_SIZE) {
    ble_service_set_error(service, "Unable to send data via intercom");
    return false;
  }
  if (!ble_service_frame_lock(service->output_frame)) return false;
  ble_service_frame_append_data(service->output_frame, &header, sizeof header);
  ble_service_frame_append_data(service->output_frame, data, data_size);
  const size_t total = ble_service_frame_get_data_size(service->output_frame);
  const size_t sent =
      intercom_tx(service->intercom_ch, ble_service_frame_get_data_ptr(service->output_frame), total, kTxTimeout);
  const bool complete = sent == total;
  if (complete) {
    service->sequence_num++;
  } else {
    ble_service_set_error(service, "Unable to send data via intercom");
  }
  ble_service_frame_unlock(service->output_frame);
  return complete;
}
