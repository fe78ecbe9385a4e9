// The one bond the peripheral keeps: the network processor's security-keys
// event and its encryption-enabled event, stored byte for byte as one
// 116-byte record under NVM key NvmKeyBlePairingData, reloaded at every
// system Init; and privacy (the local IRK, the resolving list, address
// resolution) built from it.
//
// Called on the worker thread, except ble_security_init and the record's
// deletion (service thread); one thread at a time uses a record. Not
// interrupt-safe. Key material is never logged.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "rsi_ble_apis.h"

#define BLE_SECURITY_DATA_SIZE 116u

typedef struct {
  rsi_bt_event_le_security_keys_t irk;     // offset 0, 80 bytes
  rsi_bt_event_encryption_enabled_t ltk;   // offset 80, 36 bytes
} BleSecurityData;

BleSecurityData *ble_security_alloc(void);
// Loads the record, then sets up privacy; whether a bond is present.
bool ble_security_init(BleSecurityData *data);
bool ble_security_load_data(BleSecurityData *data);
bool ble_security_save_data(BleSecurityData *data);
// Deletes the stored record and zeroes the one in memory.
bool ble_security_delete_data(BleSecurityData *data);
bool ble_security_pairing_present(const BleSecurityData *data);
bool ble_security_key_is_present(const BleSecurityData *data);

void ble_security_set_rpa_data(BleSecurityData *data, const rsi_bt_event_le_security_keys_t *keys);
const rsi_bt_event_le_security_keys_t *ble_security_get_rpa_data(const BleSecurityData *data);
void ble_security_set_pairing_data(BleSecurityData *data, const rsi_bt_event_encryption_enabled_t *pairing);
const rsi_bt_event_encryption_enabled_t *ble_security_get_pairing_data(const BleSecurityData *data);

bool ble_security_rpa_init(BleSecurityData *data);
bool ble_security_rpa_enable(BleSecurityData *data);
bool ble_security_rpa_disable(BleSecurityData *data);
bool ble_security_generate_and_set_irk(void);
