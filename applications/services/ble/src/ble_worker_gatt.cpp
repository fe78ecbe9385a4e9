// The GATT database build: a service the host initialised becomes a service
// of the network processor's GATT server, its attributes at the handles
// chosen here, and every value and CCCD handle is mapped back to its
// characteristic so the worker can route the central's writes.
#include <string.h>

#include "ble_worker.h"
#include "vuno/check.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleWorker";
constexpr uint16_t kCharacteristicDeclaration = 0x2803;
constexpr uint16_t kClientCharacteristicConfiguration = 0x2902;
constexpr uint16_t kConfigBits = RSI_BLE_ATT_WRITE_TO_HOST;

void add_attribute(const rsi_ble_req_add_att_t &attribute) {
  const int32_t status = rsi_ble_add_attribute(&attribute);
  if (status != 0) VUNO_LOG_W(kTag, "Status: %04lX", static_cast<unsigned long>(status));
}

void map_handle(BleWorker *worker, uint16_t handle, BleServiceObject *service, uint16_t index) {
  worker->service_dict->set(handle, BleServiceEntry{service, index});
}

// A service registered before (a host Deinit and Init without a link loss)
// stays in the network processor: its handles are mapped again and its
// values refreshed from the host's new ones.
bool refresh_registered(BleWorker *worker, BleServiceObject *service) {
  for (uint8_t n = 0; n < service->config->char_count; ++n) {
    BleCharacteristicObject *c = &service->chars[n];
    const uint16_t index = c->descriptor->intercom_index;
    map_handle(worker, c->handle, service, index);
    if (c->cccd_handle != 0) map_handle(worker, c->cccd_handle, service, index);
    if (c->data_size != 0) (void)rsi_ble_set_local_att_value(c->handle, c->data_size, c->data);
  }
  return true;
}

}  // namespace

void ble_worker_prepare_128bit_uuid(const uint8_t *b, uuid_t *out) {
  out->size = 16;
  out->val.val128.data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  out->val.val128.data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  out->val.val128.data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  const uint8_t data4[8] = {b[9], b[8], b[11], b[10], b[15], b[14], b[13], b[12]};
  memcpy(out->val.val128.data4, data4, sizeof data4);
}

void ble_prepare_uuid(const BleUuid *uuid, uuid_t *out) {
  memset(out, 0, sizeof *out);
  if (uuid->size == 2) {
    out->size = 2;
    out->val.val16 = uuid->uuid16;
  } else if (uuid->size == 16) {
    ble_worker_prepare_128bit_uuid(uuid->uuid128, out);
  }
}

bool ble_worker_add_char_serv_att(void *service_handler, uint16_t handle, uint8_t properties, uint16_t value_handle,
                                  const uuid_t &value_uuid) {
  rsi_ble_req_add_att_t attribute = {};
  attribute.serv_handler = service_handler;
  attribute.handle = handle;
  attribute.att_uuid.size = 2;
  attribute.att_uuid.val.val16 = kCharacteristicDeclaration;
  attribute.property = BleCharPropertyRead;
  attribute.data[0] = properties;
  attribute.data[1] = 0;
  attribute.data[2] = static_cast<uint8_t>(value_handle);
  attribute.data[3] = static_cast<uint8_t>(value_handle >> 8);
  if (value_uuid.size == 2) {
    attribute.data[4] = static_cast<uint8_t>(value_uuid.val.val16);
    attribute.data[5] = static_cast<uint8_t>(value_uuid.val.val16 >> 8);
    attribute.data_len = 6;
  } else {
    memcpy(attribute.data + 4, &value_uuid.val.val128, sizeof value_uuid.val.val128);
    attribute.data_len = 20;
  }
  add_attribute(attribute);
  return true;
}

uint16_t ble_worker_add_char_val_att(void *service_handler, uint16_t handle, const uuid_t &type, uint8_t properties,
                                     const uint8_t *data, uint16_t length, uint16_t config_bits) {
  rsi_ble_req_add_att_t attribute = {};
  attribute.serv_handler = service_handler;
  attribute.handle = handle;
  attribute.config_bitmap = config_bits;
  attribute.att_uuid = type;
  attribute.property = properties;
  attribute.data_len = length > RSI_BLE_MAX_ATT_VALUE ? RSI_BLE_MAX_ATT_VALUE : length;
  if (data != nullptr) memcpy(attribute.data, data, attribute.data_len);
  add_attribute(attribute);
  if ((properties & (BleCharPropertyNotify | BleCharPropertyIndicate)) == 0) return handle;
  rsi_ble_req_add_att_t cccd = {};
  cccd.serv_handler = service_handler;
  cccd.handle = static_cast<uint16_t>(handle + 1);
  cccd.config_bitmap = config_bits;
  cccd.att_uuid.size = 2;
  cccd.att_uuid.val.val16 = kClientCharacteristicConfiguration;
  cccd.property = BleCharPropertyRead | BleCharPropertyWrite;
  cccd.data_len = 2;
  add_attribute(cccd);
  return static_cast<uint16_t>(handle + 1);
}

bool ble_worker_register_service(BleServiceObject *service) {
  BleWorker *worker = ble_worker_instance;
  vuno_check(worker != nullptr && service != nullptr);
  if (service->service_handler != nullptr) return refresh_registered(worker, service);
  uuid_t service_uuid;
  ble_prepare_uuid(&service->config->uuid, &service_uuid);
  rsi_ble_resp_add_serv_t response = {};
  const int32_t status = rsi_ble_add_service(service_uuid, &response);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Status: %04lX", static_cast<unsigned long>(status));
    return false;
  }
  service->service_handler = response.serv_handler;
  service->handle = response.start_handle;
  uint16_t last = response.start_handle;
  for (uint8_t n = 0; n < service->config->char_count; ++n) {
    BleCharacteristicObject *c = &service->chars[n];
    const BleCharacteristicDescriptor *d = c->descriptor;
    uuid_t type;
    ble_prepare_uuid(&d->uuid, &type);
    const uint16_t value_handle = static_cast<uint16_t>(last + 2);
    (void)ble_worker_add_char_serv_att(service->service_handler, static_cast<uint16_t>(last + 1), d->char_properties,
                                       value_handle, type);
    ble_characteristic_set_handle(c, value_handle);
    last = ble_worker_add_char_val_att(service->service_handler, value_handle, type, d->char_properties, c->data,
                                       c->data_size, kConfigBits);
    map_handle(worker, value_handle, service, d->intercom_index);
    if (last != value_handle) {
      ble_characteristic_set_cccd_handle(c, last);
      map_handle(worker, last, service, d->intercom_index);
    }
  }
  return true;
}
