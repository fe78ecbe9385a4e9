// The key-store verification: a census of the Main partition against the
// table of expected keys, then the AES check keys against their ciphertexts.
#include <string.h>

#include "factory_aes.h"
#include "vuno/log.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"
#include "vuno_hal/crypto_verify.h"

namespace {

constexpr const char *kTag = "CryptoBackupVerify";

struct CryptoBackupVerifyKeySetup {
  uint32_t type;
  uint32_t key_id;
};

constexpr CryptoBackupVerifyKeySetup kExpectedKeys[] = {
    {VunoHalCryptoKeyTypeAes256, 5},
    {VunoHalCryptoKeyTypeAes256, 6},
    {VunoHalCryptoKeyTypeEcdsaPriv256, 0},
    {VunoHalCryptoKeyTypeEcdsaPriv256, 1},
    {VunoHalCryptoKeyTypeEcdsaPriv256, 2},
    {VunoHalCryptoKeyTypeEcdsaPriv256, 17},
    {VunoHalCryptoKeyTypeEcdsaPub256, 17},
    {VunoHalCryptoKeyTypeCsrDerEcdsa256, 17},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 0},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 1},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 2},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 3},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 4},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 16},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 17},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 20},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 21},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 22},
    {VunoHalCryptoKeyTypeCrtDerEcdsa256, 23},
    {VunoHalCryptoKeyTypeMatterAttestation, 0},
    {VunoHalCryptoKeyTypeMatterAttestation, 1},
    {VunoHalCryptoKeyTypeMatterAttestation, 2},
    {VunoHalCryptoKeyTypeMatterSetup, 0},
    {VunoHalCryptoKeyTypeMatterSetup, 1},
    {VunoHalCryptoKeyTypeMatterSetup, 2},
    {VunoHalCryptoKeyTypeMatterSetup, 3},
    {VunoHalCryptoKeyTypeMatterSetup, 4},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 0},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 1},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 2},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 3},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 4},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 5},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 6},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 7},
    {VunoHalCryptoKeyTypeMatterDeviceInfo, 8},
};
constexpr size_t kExpectedCount = sizeof kExpectedKeys / sizeof kExpectedKeys[0];
static_assert(kExpectedCount == 36, "the census table has 36 rows");

// One AES check: the key id and the ciphertext that the device's key of that
// id makes of the fixed input block.
struct CryptoBackupVerifyAesSetup {
  uint32_t key_id;
  uint8_t expected_output[factory_aes::kBlockSize];
};

struct CryptoBackupVerifyAesTable {
  CryptoBackupVerifyAesSetup rows[factory_aes::kKeyCount];
};

// Built at compile time from the provisioning header, taking only the ids
// and ciphertexts: the check keys themselves must not reach the image.
consteval CryptoBackupVerifyAesTable aes_setup_table() {
  CryptoBackupVerifyAesTable table{};
  for (uint32_t row = 0; row < factory_aes::kKeyCount; ++row) {
    table.rows[row].key_id = factory_aes::kCheckKeys[row].id;
    for (uint32_t i = 0; i < factory_aes::kBlockSize; ++i) {
      table.rows[row].expected_output[i] = factory_aes::kCheckKeys[row].ciphertext[i];
    }
  }
  return table;
}

constexpr CryptoBackupVerifyAesTable kAesSetup = aes_setup_table();

bool census() {
  uint8_t counts[kExpectedCount] = {};
  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(VunoHalCryptoPartitionMain);
  for (;;) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot slot;
    if (vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &slot) != VunoHalCryptoStatusOk) break;
    for (size_t row = 0; row < kExpectedCount; ++row) {
      if (kExpectedKeys[row].type == slot.header.type && kExpectedKeys[row].key_id == slot.header.id) {
        // Saturates, so that many copies never wrap round to "missing".
        if (counts[row] < UINT8_MAX) ++counts[row];
        break;
      }
    }
    vuno_hal_crypto_key_free(key);
  }
  bool complete = true;
  for (size_t row = 0; row < kExpectedCount; ++row) {
    const unsigned long id = kExpectedKeys[row].key_id;
    const unsigned type = kExpectedKeys[row].type;
    if (counts[row] == 0) {
      VUNO_LOG_E(kTag, "Key 0x%02lX of type 0x%02X is missing.", id, type);
      complete = false;
    } else if (counts[row] > 1) {
      VUNO_LOG_E(kTag, "Key 0x%02lX of type 0x%02X has %hhu duplicates.", id, type,
                 static_cast<unsigned char>(counts[row] - 1));
      complete = false;
    }
  }
  return complete;
}

bool aes_check(const CryptoBackupVerifyAesSetup &row) {
  const unsigned long id = row.key_id;
  VunoHalCryptoKey *key = nullptr;
  if (vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeAes256, row.key_id) !=
      VunoHalCryptoStatusOk) {
    VUNO_LOG_E(kTag, "AES key 0x%02lX read failed.", id);
    return false;
  }
  VunoHalCryptoAes *aes = nullptr;
  const VunoHalCryptoStatus init = vuno_hal_crypto_aes_init(&aes, VunoHalCryptoAesModeEcb, key);
  vuno_hal_crypto_key_free(key);
  if (init != VunoHalCryptoStatusOk) {
    VUNO_LOG_E(kTag, "AES key 0x%02lX init failed.", id);
    return false;
  }
  uint8_t output[factory_aes::kBlockSize];
  const VunoHalCryptoStatus encrypted =
      vuno_hal_crypto_aes_encrypt(aes, nullptr, factory_aes::kInput, factory_aes::kBlockSize, output);
  vuno_hal_crypto_aes_deinit(aes);
  if (encrypted != VunoHalCryptoStatusOk) {
    VUNO_LOG_E(kTag, "AES key 0x%02lX encrypt failed.", id);
    return false;
  }
  if (memcmp(output, row.expected_output, factory_aes::kBlockSize) != 0) {
    VUNO_LOG_E(kTag, "AES key 0x%02lX ciphertext mismatch.", id);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

bool crypto_backup_verify_enclave(void) {
  if (!census()) return false;
  for (const CryptoBackupVerifyAesSetup &row : kAesSetup.rows) {
    if (!aes_check(row)) return false;
  }
  return true;
}

bool vuno_hal_info_verify_crypto_enclave(void) { return crypto_backup_verify_enclave(); }

}  // extern "C"
