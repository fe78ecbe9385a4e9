// The bond record and privacy.
#include "ble_security.h"

#include <string.h>

#include "nvm.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno_hal/random.h"

static_assert(sizeof(rsi_bt_event_le_security_keys_t) == 80, "the key part of the bond record is 80 bytes");
static_assert(sizeof(rsi_bt_event_encryption_enabled_t) == 36, "the pairing part of the bond record is 36 bytes");
static_assert(sizeof(BleSecurityData) == BLE_SECURITY_DATA_SIZE, "the bond record is 116 bytes");

namespace {

const char kTag[] = "BleSecurity";
constexpr uint16_t kRpaTimeoutSeconds = 900;

bool any_set(const uint8_t *bytes, size_t size) {
  for (size_t n = 0; n < size; ++n) {
    if (bytes[n] != 0) return true;
  }
  return false;
}

Nvm *nvm() { return static_cast<Nvm *>(vuno_record_open("nvm")); }

void close_nvm() { vuno_record_close("nvm"); }

}  // namespace

BleSecurityData *ble_security_alloc(void) {
  return static_cast<BleSecurityData *>(memmgr_calloc(1, sizeof(BleSecurityData)));
}

bool ble_security_init(BleSecurityData *data) {
  vuno_assert(data != nullptr);
  (void)ble_security_load_data(data);
  (void)ble_security_rpa_init(data);
  return ble_security_pairing_present(data);
}

bool ble_security_load_data(BleSecurityData *data) {
  Nvm *store = nvm();
  size_t size = 0;
  bool loaded = false;
  if (!nvm_exists(store, NvmKeyBlePairingData, &size)) {
    VUNO_LOG_W(kTag, "Security data missing");
  } else if (size != BLE_SECURITY_DATA_SIZE) {
    VUNO_LOG_W(kTag, "Wrong entity size %d != %d", static_cast<int>(size), static_cast<int>(BLE_SECURITY_DATA_SIZE));
  } else if (!nvm_read(store, NvmKeyBlePairingData, data, BLE_SECURITY_DATA_SIZE)) {
    VUNO_LOG_W(kTag, "Failed to read security data");
    memset(data, 0, sizeof *data);
  } else {
    loaded = true;
  }
  close_nvm();
  return loaded;
}

bool ble_security_save_data(BleSecurityData *data) {
  const bool saved = nvm_write(nvm(), NvmKeyBlePairingData, data, BLE_SECURITY_DATA_SIZE);
  close_nvm();
  return saved;
}

bool ble_security_delete_data(BleSecurityData *data) {
  const bool deleted = nvm_delete(nvm(), NvmKeyBlePairingData);
  close_nvm();
  memset(data, 0, sizeof *data);
  return deleted;
}

bool ble_security_pairing_present(const BleSecurityData *data) {
  return any_set(data->ltk.localltk, sizeof data->ltk.localltk);
}

bool ble_security_key_is_present(const BleSecurityData *data) {
  return any_set(data->irk.local_irk, sizeof data->irk.local_irk);
}

void ble_security_set_rpa_data(BleSecurityData *data, const rsi_bt_event_le_security_keys_t *keys) {
  memcpy(&data->irk, keys, sizeof data->irk);
}

const rsi_bt_event_le_security_keys_t *ble_security_get_rpa_data(const BleSecurityData *data) { return &data->irk; }

void ble_security_set_pairing_data(BleSecurityData *data, const rsi_bt_event_encryption_enabled_t *pairing) {
  memcpy(&data->ltk, pairing, sizeof data->ltk);
}

const rsi_bt_event_encryption_enabled_t *ble_security_get_pairing_data(const BleSecurityData *data) {
  return &data->ltk;
}

bool ble_security_generate_and_set_irk(void) {
  uint8_t irk[16];
  vuno_hal_random_fill_buf(irk, sizeof irk);
  const int32_t status = rsi_ble_set_local_irk_value(irk);
  memset(irk, 0, sizeof irk);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Failed to set generated IRK: %08lX", static_cast<unsigned long>(status));
    return false;
  }
  return true;
}

bool ble_security_rpa_init(BleSecurityData *data) {
  bool ok;
  if (!ble_security_key_is_present(data)) {
    ok = ble_security_generate_and_set_irk();
  } else {
    const int32_t status = rsi_ble_set_local_irk_value(data->irk.local_irk);
    if (status != 0) {
      VUNO_LOG_W(kTag, "Failed to set IRK: %08lX", static_cast<unsigned long>(status));
      ok = false;
    } else {
      ok = ble_security_rpa_enable(data);
    }
  }
  if (ok) {
    VUNO_LOG_I(kTag, "RPA init done");
  } else {
    VUNO_LOG_W(kTag, "RPA init failed");
  }
  return ok;
}

bool ble_security_rpa_enable(BleSecurityData *data) {
  uint8_t size = 0;
  int32_t status = rsi_ble_get_resolving_list_size(&size);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Failed to get resolving list size: 0x%08lx", static_cast<unsigned long>(status));
    return false;
  }
  VUNO_LOG_I(kTag, "Resolving list size: %d", size);
  status = rsi_ble_resolvlist(RSI_BLE_RESOLVLIST_ADD, data->irk.Identity_addr_type, data->irk.Identity_addr,
                              data->irk.remote_irk, data->irk.local_irk);
  if (status != 0) {
    VUNO_LOG_W(kTag, "rsi_ble_resolvlist status: 0x%08lx", static_cast<unsigned long>(status));
    return false;
  }
  status = rsi_ble_set_addr_resolution_enable(1, kRpaTimeoutSeconds);
  if (status != 0) {
    VUNO_LOG_W(kTag, "line %d -> status: 0x%lx", 263, static_cast<unsigned long>(status));
    return false;
  }
  status = rsi_ble_set_privacy_mode(data->irk.Identity_addr_type, data->irk.Identity_addr, 0);
  if (status != 0) {
    VUNO_LOG_W(kTag, "line %d -> status: 0x%lx", 271, static_cast<unsigned long>(status));
    return false;
  }
  return true;
}

bool ble_security_rpa_disable(BleSecurityData *data) {
  bool ok = true;
  int32_t status = rsi_ble_set_addr_resolution_enable(0, kRpaTimeoutSeconds);
  if (status != 0) {
    VUNO_LOG_W(kTag, "line %d -> status: 0x%lx", 286, static_cast<unsigned long>(status));
    ok = false;
  }
  status = rsi_ble_resolvlist(RSI_BLE_RESOLVLIST_CLEAR, 0, nullptr, nullptr, nullptr);
  if (status != 0) {
    VUNO_LOG_W(kTag, "Unable to clear resolvlist %08lX", static_cast<unsigned long>(status));
    ok = false;
  }
  if (!ble_security_generate_and_set_irk()) ok = false;
  VUNO_LOG_I(kTag, "RPA disabled");
  return ok;
}
