// The advertising data (flags, appearance, manufacturer data, a 16-bit
// service UUID and the complete local name) and the start and stop of
// connectable advertising, open to any central or limited to the bonded one.
//
// Every call: thread-safe (the context's mutex guards the data); not
// interrupt-safe.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "ble_security.h"
#include "vuno/mutex.h"

#define BLE_ADVERTISE_DATA_SIZE 31u
#define BLE_ADVERTISE_TEMPLATE_SIZE 17u
#define BLE_ADVERTISE_MAX_NAME 14u

// The maker's Bluetooth company identifier, sent little-endian in the
// manufacturer data.
#ifndef BLE_ADVERTISE_COMPANY_ID
#define BLE_ADVERTISE_COMPANY_ID 0xFFFFu
#endif

typedef struct {
  VunoMutex *lock;
  size_t actual_size;
  uint8_t advertise_config[BLE_ADVERTISE_DATA_SIZE];
} BleAdvertiseContext;

BleAdvertiseContext *ble_advertise_alloc(void);
// `size` bytes of name (no terminator needed); more than 14 become the
// first 11 and "...".
void ble_advertise_set_name(BleAdvertiseContext *context, const char *name, size_t size);
bool ble_advertise_refresh_data(BleAdvertiseContext *context);
void ble_advertise_print_data(BleAdvertiseContext *context);

// Clears the accept list, in bonded-only mode adds the bond's identity,
// sets the data and starts; whether the network processor started.
bool ble_worker_start_advertising(bool bonded_only, const BleSecurityData *keys, BleAdvertiseContext *context);
