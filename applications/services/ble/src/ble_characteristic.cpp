// One mirrored characteristic: its value, sequence number and state machine
// between the host and the central.
//
// The change token (`lock`) is taken when a value changes and kept until the
// other side has acknowledged it, so a central's write and a host's value
// can never overtake each other.
#include <string.h>

#include "ble_service_object.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleChar";
constexpr uint32_t kTokenTimeout = 250;
// A characteristic without a size of its own takes its first value whole,
// up to what one byte can count.
constexpr size_t kMaxFirstValue = 255;

const char *name_of(BleCharacteristicObject *c) { return c->descriptor->name; }

// Copies an accepted value; the buffer of a size-less characteristic is made
// at its first value.
void store(BleCharacteristicObject *c, const uint8_t *data, size_t size) {
  if (c->data == nullptr) {
    c->max_data_size = static_cast<uint8_t>(size);
    c->data = static_cast<uint8_t *>(memmgr_calloc(1, size));
  }
  memcpy(c->data, data, size);
  c->data_size = static_cast<uint8_t>(size);
}

bool size_fits(BleCharacteristicObject *c, size_t size) {
  if (size == 0) return false;
  return c->data == nullptr ? size <= kMaxFirstValue : size <= c->max_data_size;
}

bool take_token(BleCharacteristicObject *c) {
  if (vuno_semaphore_acquire(c->lock, kTokenTimeout) == VunoStatusOk) return true;
  VUNO_LOG_W(kTag, "%s - Unable to set, char is locked!", name_of(c));
  return false;
}

void give_token(BleCharacteristicObject *c) { (void)vuno_semaphore_release(c->lock); }

void decode_error(BleCharacteristicObject *c) { VUNO_LOG_W(kTag, "%s - DECODE_ERROR!", name_of(c)); }

}  // namespace

void ble_characteristic_alloc(BleCharacteristicObject *c, const BleCharacteristicDescriptor *descriptor,
                              BleServiceObject *service) {
  vuno_assert(c != nullptr && descriptor != nullptr);
  memset(c, 0, sizeof *c);
  c->lock = vuno_semaphore_alloc(1, 1);
  c->state = BleCharacteristicStateInit;
  c->descriptor = descriptor;
  c->service = service;
  if (descriptor->initial_data_size != 0) {
    c->data = static_cast<uint8_t *>(memmgr_calloc(1, descriptor->initial_data_size));
    c->data_size = c->max_data_size = descriptor->initial_data_size;
  }
}

void ble_characteristic_reset(BleCharacteristicObject *c) {
  vuno_assert(c != nullptr);
  if (c->state == BleCharacteristicStateModifiedRemote || c->state == BleCharacteristicStateWaitResponse) {
    give_token(c);
  }
}

const uint8_t *ble_characteristic_get_data(BleCharacteristicObject *c) { return c->data; }

uint8_t ble_characteristic_get_data_size(BleCharacteristicObject *c) { return c->data_size; }

bool ble_characteristic_set_data(BleCharacteristicObject *c, const uint8_t *data, size_t size) {
  vuno_assert(c != nullptr);
  if (c->state != BleCharacteristicStateIdle || !size_fits(c, size)) return false;
  if (!take_token(c)) return false;
  store(c, data, size);
  c->state = BleCharacteristicStateModifiedLocal;
  return true;
}

bool ble_characteristic_set_data_from_remote(BleCharacteristicObject *c, const uint8_t *data, size_t size,
                                             uint32_t seq_num) {
  vuno_assert(c != nullptr);
  if (!size_fits(c, size)) return false;
  if (!take_token(c)) return false;
  if (seq_num != c->sequence_num) {
    VUNO_LOG_W(kTag, "%s - sequence mismatch %ld != %ld", name_of(c), static_cast<long>(seq_num),
               static_cast<long>(c->sequence_num));
  }
  store(c, data, size);
  c->state = BleCharacteristicStateModifiedRemote;
  if (c->update_cb != nullptr) c->update_cb(c->data_size, c->data, c->update_ctx);
  return true;
}

bool ble_characteristic_is_modified(BleCharacteristicObject *c) {
  return c->state == BleCharacteristicStateModifiedLocal || c->state == BleCharacteristicStateModifiedRemote;
}

size_t ble_characteristic_encoded_size(BleCharacteristicObject *c) {
  switch (c->state) {
    case BleCharacteristicStateInit:
    case BleCharacteristicStateModifiedRemote:
      return sizeof(BleCharacteristicDataHeader);
    case BleCharacteristicStateModifiedLocal:
      return sizeof(BleCharacteristicDataHeader) + c->data_size;
    default:
      return 0;
  }
}

size_t ble_characteristic_encode(BleCharacteristicObject *c, uint8_t *out) {
  BleCharacteristicDataHeader header = {};
  header.index = c->descriptor->intercom_index;
  header.seq_num = c->sequence_num;
  switch (c->state) {
    case BleCharacteristicStateInit:
    case BleCharacteristicStateModifiedRemote:
      header.data_size = 0;
      header.frame_type = BleIntercomFrameTypeResponse;
      memcpy(out, &header, sizeof header);
      // A characteristic still in Init never took the token.
      if (c->state == BleCharacteristicStateModifiedRemote) give_token(c);
      c->sequence_num++;
      c->state = BleCharacteristicStateIdle;
      return sizeof header;
    case BleCharacteristicStateModifiedLocal:
      header.data_size = c->data_size;
      header.frame_type = BleIntercomFrameTypeRequest;
      memcpy(out, &header, sizeof header);
      memcpy(out + sizeof header, c->data, c->data_size);
      c->state = BleCharacteristicStateWaitResponse;
      return sizeof header + c->data_size;
    default:
      return 0;
  }
}

bool ble_characteristic_decode(BleCharacteristicObject *c, const BleCharacteristicDataHeader *header,
                               const uint8_t *value) {
  vuno_assert(c != nullptr && header != nullptr);
  if (header->frame_type == BleIntercomFrameTypeRequest &&
      (c->state == BleCharacteristicStateInit || c->state == BleCharacteristicStateIdle)) {
    return ble_characteristic_set_data_from_remote(c, value, header->data_size, header->seq_num);
  }
  if (header->frame_type == BleIntercomFrameTypeResponse && c->state == BleCharacteristicStateWaitResponse) {
    c->sequence_num++;
    c->state = BleCharacteristicStateIdle;
    if (c->tx_done_cb != nullptr) c->tx_done_cb(c->tx_done_ctx);
    give_token(c);
    return true;
  }
  decode_error(c);
  return false;
}

void ble_characteristic_tx_done(BleCharacteristicObject *c) {
  if (c->tx_done_cb != nullptr) c->tx_done_cb(c->tx_done_ctx);
}

const BleCharacteristicDescriptor *ble_characteristic_get_config(BleCharacteristicObject *c) { return c->descriptor; }

void ble_characteristic_set_handle(BleCharacteristicObject *c, uint16_t handle) {
  if (c->handle == 0) c->handle = handle;
}

uint16_t ble_characteristic_get_handle(BleCharacteristicObject *c) { return c->handle; }

void ble_characteristic_set_cccd_handle(BleCharacteristicObject *c, uint16_t handle) {
  if (c->cccd_handle == 0) c->cccd_handle = handle;
}

bool ble_characteristic_is_cccd_handle(BleCharacteristicObject *c, uint16_t handle) {
  return c->cccd_handle != 0 && c->cccd_handle == handle;
}

void ble_characteristic_set_cccd_value(BleCharacteristicObject *c, uint8_t value) {
  uint8_t allowed = 0;
  if (c->descriptor->char_properties & BleCharPropertyNotify) allowed |= BleCccdNotify;
  if (c->descriptor->char_properties & BleCharPropertyIndicate) allowed |= BleCccdIndicate;
  c->cccd_value = value & allowed;
}

uint8_t ble_characteristic_get_cccd_value(BleCharacteristicObject *c) { return c->cccd_value; }

void ble_characteristic_register_update_callback(BleCharacteristicObject *c, BleCharacteristicUpdateCallback callback,
                                                 void *context) {
  c->update_cb = callback;
  c->update_ctx = callback != nullptr ? context : nullptr;
}

void ble_characteristic_register_tx_done_callback(BleCharacteristicObject *c, BleCharacteristicTxDoneCallback callback,
                                                  void *context) {
  c->tx_done_cb = callback;
  c->tx_done_ctx = callback != nullptr ? context : nullptr;
}
