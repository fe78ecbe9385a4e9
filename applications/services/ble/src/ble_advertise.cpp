// Advertising data and parameters.
#include "ble_advertise.h"

#include <string.h>

#include "rsi_ble_apis.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace {

const char kTag[] = "BleAdvertise";
const char kWorkerTag[] = "BleWorker";

constexpr uint16_t kIntervalMin = 256;  // 160 ms
constexpr uint16_t kIntervalMax = 512;  // 320 ms
constexpr uint8_t kAllChannels = 7;

constexpr size_t kNameLengthAt = 15;
constexpr size_t kNameAt = 17;

const uint8_t advertise_config_template[BLE_ADVERTISE_TEMPLATE_SIZE] = {
    0x02, 0x01, 0x06,                                            // flags: LE General Discoverable, no BR/EDR
    0x03, 0x19, 0x80, 0x08,                                      // appearance 0x0880
    0x03, 0xFF, BLE_ADVERTISE_COMPANY_ID & 0xFF, BLE_ADVERTISE_COMPANY_ID >> 8,  // manufacturer data
    0x03, 0x02, 0x8A, 0x30,                                      // incomplete 16-bit UUIDs: 0x308A
    0x01, 0x09,                                                  // complete local name header
};

void lock(BleAdvertiseContext *context) { vuno_check(vuno_mutex_acquire(context->lock, VunoWaitForever) == VunoStatusOk); }
void unlock(BleAdvertiseContext *context) { vuno_check(vuno_mutex_release(context->lock) == VunoStatusOk); }

}  // namespace

BleAdvertiseContext *ble_advertise_alloc(void) {
  BleAdvertiseContext *context = static_cast<BleAdvertiseContext *>(memmgr_calloc(1, sizeof(BleAdvertiseContext)));
  context->lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  memcpy(context->advertise_config, advertise_config_template, sizeof advertise_config_template);
  context->actual_size = BLE_ADVERTISE_TEMPLATE_SIZE;
  return context;
}

void ble_advertise_set_name(BleAdvertiseContext *context, const char *name, size_t size) {
  vuno_assert(context != nullptr && name != nullptr);
  lock(context);
  uint8_t shown[BLE_ADVERTISE_MAX_NAME];
  size_t n = size;
  if (size > BLE_ADVERTISE_MAX_NAME) {
    memcpy(shown, name, BLE_ADVERTISE_MAX_NAME - 3);
    memcpy(shown + BLE_ADVERTISE_MAX_NAME - 3, "...", 3);
    n = BLE_ADVERTISE_MAX_NAME;
  } else {
    memcpy(shown, name, size);
  }
  VUNO_LOG_I(kTag, "New device name: %.*s, size: %d", static_cast<int>(n), reinterpret_cast<const char *>(shown),
             static_cast<int>(n));
  context->advertise_config[kNameLengthAt] = static_cast<uint8_t>(n + 1);
  memset(context->advertise_config + kNameAt, 0, BLE_ADVERTISE_DATA_SIZE - kNameAt);
  memcpy(context->advertise_config + kNameAt, shown, n);
  context->actual_size = kNameAt + n;
  unlock(context);
}

bool ble_advertise_refresh_data(BleAdvertiseContext *context) {
  lock(context);
  const int32_t status =
      rsi_ble_set_advertise_data(context->advertise_config, static_cast<uint16_t>(context->actual_size));
  unlock(context);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Failed to set advertise data");
    return false;
  }
  return true;
}

void ble_advertise_print_data(BleAdvertiseContext *context) {
  lock(context);
  const uint8_t *d = context->advertise_config;
  const int name_size = d[kNameLengthAt] - 1;
  VUNO_LOG_I(kTag, "Flags: %d", d[2]);
  VUNO_LOG_I(kTag, "Appearance: %04X", d[5] | (d[6] << 8));
  VUNO_LOG_I(kTag, "Manufacturer: %04X", d[9] | (d[10] << 8));
  VUNO_LOG_I(kTag, "Local name: %.*s, size: %d", name_size, reinterpret_cast<const char *>(d + kNameAt),
             d[kNameLengthAt]);
  unlock(context);
}

bool ble_worker_start_advertising(bool bonded_only, const BleSecurityData *keys, BleAdvertiseContext *context) {
  (void)rsi_ble_clear_acceptlist();
  rsi_ble_req_adv_t parameters = {};
  parameters.status = 1;
  parameters.adv_type = RSI_BLE_ADV_TYPE_CONNECTABLE_UNDIRECTED;
  parameters.adv_int_min = kIntervalMin;
  parameters.adv_int_max = kIntervalMax;
  parameters.adv_channel_map = kAllChannels;
  if (bonded_only) {
    (void)rsi_ble_addto_acceptlist(keys->irk.Identity_addr, keys->irk.Identity_addr_type);
    parameters.filter_type = RSI_BLE_ADV_FILTER_ACCEPT_LIST;
    parameters.own_addr_type = RSI_BLE_OWN_ADDR_RPA_OR_RANDOM;
    parameters.direct_addr_type = keys->irk.Identity_addr_type;
    memcpy(parameters.direct_addr, keys->irk.Identity_addr, sizeof parameters.direct_addr);
  } else {
    parameters.filter_type = RSI_BLE_ADV_FILTER_ANY;
    parameters.own_addr_type = RSI_BLE_OWN_ADDR_PUBLIC;
  }
  (void)ble_advertise_refresh_data(context);
  const int32_t status = rsi_ble_start_advertising_with_values(&parameters);
  if (status != 0) {
    VUNO_LOG_W(kWorkerTag, "Failed to start advertising, error code : 0x%08lx", static_cast<unsigned long>(status));
    return false;
  }
  VUNO_LOG_I(kWorkerTag, "Start advertising...");
  return true;
}
