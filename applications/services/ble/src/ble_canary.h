// Small utilities of the BLE worker: a debug canary that lets a log line or
// a callback fire once per connection (or every time), the payload logger of
// the first chunk sent, UUID comparison and the look-up of a
// characteristic's value handle in the network processor's own attribute
// table.
//
// Canary calls: thread-safe (the canary's mutex); not interrupt-safe. The
// others: thread-safe; not interrupt-safe (they log or call the network
// processor).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "ble_service_object.h"
#include "vuno/mutex.h"

typedef enum {
  BleCanaryTypeHitOnce = 0,
  BleCanaryTypeHitAlways = 1,
} BleCanaryType;

typedef void (*BleDebugCanaryHitCallback)(void *context);

typedef struct {
  bool state;  // has fired
  BleCanaryType type;
  uint32_t hit_count;
  VunoMutex *lock;
  BleDebugCanaryHitCallback callback;
} BleDebugCanary;

typedef struct {
  uint8_t chunk_num;
  const uint8_t *data;
  uint16_t handle;
  uint16_t data_size;  // the whole value's size
  uint16_t cccd_value;
} BleCanaryFirstPackCtx;

BleDebugCanary *ble_debug_canary_alloc(BleCanaryType type);
void ble_debug_canary_set_hit_callback(BleDebugCanary *canary, BleDebugCanaryHitCallback callback);
void ble_debug_canary_reset(BleDebugCanary *canary);
// Whether it fired now (HitOnce: only while it has not).
bool ble_debug_canary_hit(BleDebugCanary *canary);
void ble_debug_canary_test(BleDebugCanary *canary, void *context);
void ble_debug_canary_test_log(BleDebugCanary *canary, const char *tag, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// "H[%04X] C[%d] S[%d]: %s" with the bytes made printable (tag "BleUtil").
void ble_worker_util_log_payload(uint16_t handle, uint8_t chunk_num, const uint8_t *data, size_t size);
// 0x0A as "\n", 0x0D as "\r", 0x00 as "\0", every other byte as itself;
// `out` holds at least 2 * size + 1 bytes and ends with a zero.
void ble_worker_util_format_payload(const uint8_t *data, size_t size, char *out);

bool ble_compare_uuid(const BleUuid *a, const BleUuid *b);
// The value handle of the first characteristic declaration with `uuid`
// among handles 1 to `last_handle`.
bool ble_find_characteristic_value_handle_by_uuid(const BleUuid *uuid, uint16_t last_handle, uint16_t *handle);
