// The worker's utilities: the payload logger, UUID comparison and the look-up
// of a value handle in the network processor's attribute table.
#include <string.h>

#include "ble_canary.h"
#include "rsi_ble_apis.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleUtil";

// Value lengths of a primary service declaration (16- or 128-bit UUID,
// or a 128-bit one as the network processor pads it).
bool looks_like_service(uint16_t length) { return length == 2 || length == 16 || length == 32; }

}  // namespace

void ble_worker_util_format_payload(const uint8_t *data, size_t size, char *out) {
  size_t at = 0;
  for (size_t n = 0; n < size; ++n) {
    switch (data[n]) {
      case 0x0A: out[at++] = '\\'; out[at++] = 'n'; break;
      case 0x0D: out[at++] = '\\'; out[at++] = 'r'; break;
      case 0x00: out[at++] = '\\'; out[at++] = '0'; break;
      default: out[at++] = static_cast<char>(data[n]); break;
    }
  }
  out[at] = '\0';
}

void ble_worker_util_log_payload(uint16_t handle, uint8_t chunk_num, const uint8_t *data, size_t size) {
  char *text = static_cast<char *>(memmgr_malloc(2 * size + 1));
  ble_worker_util_format_payload(data, size, text);
  VUNO_LOG_I(kTag, "H[%04X] C[%d] S[%d]: %s", handle, chunk_num, static_cast<int>(size), text);
  memmgr_free(text);
}

bool ble_compare_uuid(const BleUuid *a, const BleUuid *b) {
  if (a->size != b->size) return false;
  if (a->size == 2) return a->uuid16 == b->uuid16;
  if (a->size == 16) return memcmp(a->uuid128, b->uuid128, 16) == 0;
  return false;
}

bool ble_find_characteristic_value_handle_by_uuid(const BleUuid *uuid, uint16_t last_handle, uint16_t *handle) {
  bool expect_service = true;
  uint16_t at = 1;
  while (at <= last_handle) {
    rsi_ble_resp_local_att_value_t attribute = {};
    if (rsi_ble_get_local_att_value(at, &attribute) != 0 || attribute.handle == 0) {
      at++;
      continue;
    }
    if (expect_service && looks_like_service(attribute.data_len)) {
      expect_service = false;
      at++;
      continue;
    }
    if (attribute.data_len < 3) {
      at++;
      continue;
    }
    const uint8_t properties = attribute.data[0];
    const uint16_t value_handle = static_cast<uint16_t>(attribute.data[1] | (attribute.data[2] << 8));
    BleUuid found = {};
    const uint16_t uuid_size = static_cast<uint16_t>(attribute.data_len - 3);
    if (uuid_size == 2) {
      found.size = 2;
      found.uuid16 = static_cast<uint16_t>(attribute.data[3] | (attribute.data[4] << 8));
    } else if (uuid_size == 16) {
      found.size = 16;
      memcpy(found.uuid128, attribute.data + 3, 16);
    }
    if (ble_compare_uuid(&found, uuid)) {
      *handle = value_handle;
      return true;
    }
    // Past the value (and its CCCD), then a service may follow again.
    if (value_handle <= at) {
      at++;
    } else {
      at = static_cast<uint16_t>(value_handle + ((properties & 0x30) ? 2 : 1));
    }
    expect_service = true;
  }
  VUNO_LOG_I(kTag, "Exit");
  return false;
}
