// Device information properties.
#include "vuno_hal/info.h"

#include <string.h>

#include "chip_flash.h"
#include "rsi_bt_common_apis.h"
#include "sl_wifi.h"
#include "version/version.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno_hal/crypto_verify.h"

namespace {

constexpr const char *kTag = "VunoHalInfo";
constexpr int kNwpTries = 10;

// Boot-record bits: (byte, bit) of one flag.
struct MbrBit {
  uint16_t byte;
  uint8_t bit;
};
constexpr MbrBit kTaSecureBootEnable = {337, 6};
constexpr MbrBit kTaAntiRollBack = {337, 7};
constexpr MbrBit kTaDigitalSignatureValidation = {338, 0};
constexpr MbrBit kM4AntiRollBack = {338, 1};
constexpr MbrBit kM4DigitalSignatureValidation = {338, 2};
constexpr MbrBit kM4SecureBootEnable = {345, 4};
constexpr MbrBit kM4EncryptFirmware = {345, 5};
constexpr MbrBit kDisableTaJtag = {350, 5};
constexpr MbrBit kDisableM4Jtag = {354, 2};
constexpr MbrBit kDisableM4AccessFromTassSec = {354, 4};

bool flag(const VunoHalInfo917Mbr &mbr, MbrBit bit) { return ((mbr.bytes[bit.byte] >> bit.bit) & 1u) != 0; }
uint8_t ta_encrypt_firmware(const VunoHalInfo917Mbr &mbr) { return (mbr.bytes[343] >> 1) & 3u; }
uint8_t m4_fw_encryption_mode(const VunoHalInfo917Mbr &mbr) { return (mbr.bytes[357] >> 4) & 3u; }
uint8_t mbr_variant(const VunoHalInfo917Mbr &mbr) { return mbr.bytes[404]; }

const char *boolean(bool value) { return value ? "true" : "false"; }

// The boot record; all zeros when the flash cannot be read.
void read_mbr(VunoHalInfo917Mbr *mbr) {
  FlashDriver *flash = chip_flash();
  if (flash == nullptr || flash->read(VUNO_HAL_INFO_MBR_ADDRESS, mbr->bytes, sizeof mbr->bytes) != FlashStatus::Ok) {
    memset(mbr->bytes, 0, sizeof mbr->bytes);
  }
}

void format_mac(VunoString *string, const uint8_t *bytes, bool reversed) {
  uint8_t b[6];
  for (int i = 0; i < 6; ++i) b[i] = reversed ? bytes[5 - i] : bytes[i];
  vuno_string_printf(string, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
}

// One try: all three reads, in order; each value read is kept.
bool read_nwp_once(VunoHalInfoNwp *nwp) {
  sl_wifi_firmware_version_t version;
  if (sl_wifi_get_firmware_version(&version) != SL_STATUS_OK) return false;
  sl_rps_format_nwp_version(nwp->firmware_version, &version);
  uint8_t ble[6];
  if (rsi_bt_get_local_device_address(ble) != 0) return false;
  format_mac(nwp->mac_ble, ble, true);
  sl_mac_address_t wifi;
  if (sl_wifi_get_mac_address(SL_WIFI_CLIENT_INTERFACE, &wifi) != SL_STATUS_OK) return false;
  format_mac(nwp->mac_wifi, wifi.octet, false);
  return true;
}

VunoHalInfoNwp *read_nwp() {
  auto *nwp = static_cast<VunoHalInfoNwp *>(memmgr_malloc(sizeof(VunoHalInfoNwp)));
  nwp->firmware_version = vuno_string_alloc_set_str("unknown");
  nwp->mac_ble = vuno_string_alloc_set_str("unknown");
  nwp->mac_wifi = vuno_string_alloc_set_str("unknown");
  vuno_record_open("wifi");
  bool read = false;
  for (int attempt = 0; attempt < kNwpTries && !read; ++attempt) read = read_nwp_once(nwp);
  if (!read) VUNO_LOG_E(kTag, "Failed to get NWP info");
  vuno_record_close("wifi");
  return nwp;
}

void free_nwp(VunoHalInfoNwp *nwp) {
  vuno_string_free(nwp->firmware_version);
  vuno_string_free(nwp->mac_ble);
  vuno_string_free(nwp->mac_wifi);
  memmgr_free(nwp);
}

}  // namespace

extern "C" {

const char *vuno_hal_info_get_encryption_mode(uint8_t mode) {
  switch (mode) {
    case 0: return "none";
    case 1: return "ctr";
    case 2: return "xts";
    default: return "unknown";
  }
}

void vuno_hal_info_get_api_version(uint8_t *major, uint8_t *minor) {
  vuno_check(major != nullptr);
  vuno_check(minor != nullptr);
  *major = 0;
  *minor = 0;
}

void sl_rps_format_nwp_version(VunoString *string, const sl_wifi_firmware_version_t *version) {
  vuno_check(string != nullptr);
  vuno_check(version != nullptr);
  vuno_string_printf(string, "%x%x.%u.%u.%u.%u.%u.%u", version->chip_id, version->rom_id, version->major,
                     version->minor, version->security_version, version->patch_num, version->customer_id,
                     version->build_num);
}

void vuno_hal_info_get(PropertyValueCallback out, char separator, void *context) {
  vuno_check(out != nullptr);
  VunoHalInfoNwp *nwp = read_nwp();
  VunoHalInfo917Mbr mbr;
  read_mbr(&mbr);
  const bool enclave_valid = vuno_hal_info_verify_crypto_enclave();
  uint8_t api_major = 0, api_minor = 0;
  vuno_hal_info_get_api_version(&api_major, &api_minor);
  const Version *version = version_get();
  const bool nested = separator == '.';

  PropertyValueContext ctx;
  ctx.key = vuno_string_alloc();
  ctx.value = vuno_string_alloc();
  ctx.out = out;
  ctx.sep = separator;
  ctx.last = false;
  ctx.context = context;

  if (nested) {
    property_value_out(&ctx, nullptr, 4, "sl", "firmware", "commit", "hash", version_get_githash(version));
  } else {
    property_value_out(&ctx, nullptr, 3, "sl", "firmware", "commit", version_get_githash(version));
  }
  property_value_out(&ctx, nullptr, 4, "sl", "firmware", "commit", "dirty", boolean(version_get_dirty_flag(version)));
  if (nested) {
    property_value_out(&ctx, nullptr, 4, "sl", "firmware", "branch", "name", version_get_gitbranch(version));
  } else {
    property_value_out(&ctx, nullptr, 3, "sl", "firmware", "branch", version_get_gitbranch(version));
  }
  property_value_out(&ctx, nullptr, 3, "sl", "firmware", "version", version_get_version(version));
  property_value_out(&ctx, nullptr, 3, "sl", "firmware", "builddate", version_get_builddate(version));
  property_value_out(&ctx, "%d", 3, "sl", "firmware", "target", static_cast<int>(version_get_target(version)));
  property_value_out(&ctx, "%d", 4, "sl", "firmware", "api", "major", static_cast<int>(api_major));
  property_value_out(&ctx, "%d", 4, "sl", "firmware", "api", "minor", static_cast<int>(api_minor));
  property_value_out(&ctx, nullptr, 4, "sl", "firmware", "origin", "fork", version_get_firmware_origin(version));
  property_value_out(&ctx, nullptr, 4, "sl", "firmware", "origin", "git", version_get_git_origin(version));
  property_value_out(&ctx, nullptr, 3, "sl", "wifi", "mac", vuno_string_get_cstr(nwp->mac_wifi));
  property_value_out(&ctx, nullptr, 3, "sl", "ble", "mac", vuno_string_get_cstr(nwp->mac_ble));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "firmware", vuno_string_get_cstr(nwp->firmware_version));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "antirollback", boolean(flag(mbr, kTaAntiRollBack)));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "signature", boolean(flag(mbr, kTaDigitalSignatureValidation)));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "encrypt",
                     vuno_hal_info_get_encryption_mode(ta_encrypt_firmware(mbr)));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "secureboot", boolean(flag(mbr, kTaSecureBootEnable)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "antirollback", boolean(flag(mbr, kM4AntiRollBack)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "signature", boolean(flag(mbr, kM4DigitalSignatureValidation)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "encrypt", boolean(flag(mbr, kM4EncryptFirmware)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "secureboot", boolean(flag(mbr, kM4SecureBootEnable)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "encryptionmode",
                     vuno_hal_info_get_encryption_mode(m4_fw_encryption_mode(mbr)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "accessfromtass",
                     boolean(!flag(mbr, kDisableM4AccessFromTassSec)));
  property_value_out(&ctx, nullptr, 3, "sl", "m4", "debug", boolean(!flag(mbr, kDisableM4Jtag)));
  property_value_out(&ctx, nullptr, 3, "sl", "enclave", "valid", boolean(enclave_valid));
  property_value_out(&ctx, nullptr, 3, "sl", "nwp", "debug", boolean(!flag(mbr, kDisableTaJtag)));
  ctx.last = true;
  property_value_out(&ctx, "%02x", 3, "sl", "mbr", "variant", static_cast<unsigned>(mbr_variant(mbr)));

  vuno_string_free(ctx.key);
  vuno_string_free(ctx.value);
  free_nwp(nwp);
}

}  // extern "C"
