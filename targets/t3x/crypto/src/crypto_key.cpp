// Key objects: creation, wipe-and-free, names.
#include <string.h>

#include "crypto_internal.h"
#include "sl_si91x_hmac.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace vuno_hal_crypto {

// Writing through a volatile pointer makes each store an observable effect, so the compiler may
// not drop the loop even when the memory is freed right afterwards.
void wipe(void *data, size_t size) {
  volatile uint8_t *bytes = static_cast<volatile uint8_t *>(data);
  for (size_t i = 0; i < size; ++i) bytes[i] = 0;
}

// Relies on the HMAC types being consecutive in the enum; the two functions below count from the
// first of them and need a type that passes this test.
bool is_hmac_type(uint32_t type) {
  return type >= VunoHalCryptoKeyTypeHmacSha1 && type <= VunoHalCryptoKeyTypeHmacSha512;
}

uint8_t hmac_sdk_mode(uint32_t type) {
  return static_cast<uint8_t>(SL_SI91X_HMAC_SHA_1 + (type - VunoHalCryptoKeyTypeHmacSha1));
}

// The distance from HmacSha1 is the index: SHA-384 is two above it and gives 48.
size_t hmac_digest_length(uint32_t type) {
  static constexpr size_t kDigest[] = {20, 32, 48, 64};
  return kDigest[type - VunoHalCryptoKeyTypeHmacSha1];
}

}  // namespace vuno_hal_crypto

namespace {

struct KeyTypeRow {
  const char *name;
  uint16_t required_length;  // 0: any length up to the data size
};

// The row number is the key type, so rows must follow the enum's order. The public lengths are
// those of uncompressed points, a prefix byte and two coordinates: 1 + 2 * 28 = 57 and 1 + 2 * 32
// = 65.
constexpr KeyTypeRow kKeyTypes[] = {
    {"AES-128", 16},       {"AES-192", 24},           {"AES-256", 32},
    {"SHA-1", 0},          {"SHA-256", 0},            {"SHA-384", 0},
    {"SHA-512", 0},        {"ECDSA-224", 28},         {"ECDSA-256", 32},
    {"ECDSA-224-pub", 57}, {"ECDSA-256-pub", 65},     {"CSR-DER-ECDSA-256", 0},
    {"CRT-DER-ECDSA-256", 0}, {"Matter Attestation", 0}, {"Matter Setup", 0},
    {"Matter Device Info", 0},
};
constexpr uint32_t kKeyTypeCount = sizeof kKeyTypes / sizeof kKeyTypes[0];

// Copies the data into a new key object that the caller owns. Callers must have limited the length
// to the data array, as it is not tested here. Null data is accepted if the length is 0.
VunoHalCryptoKey *new_key(uint32_t type, const uint8_t *data, size_t length) {
  auto *key = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  key->type = type;
  key->flags = VunoHalCryptoKeyFlagNone;
  key->length = static_cast<uint16_t>(length);
  if (length > 0) {
    vuno_check(data != nullptr);
    memcpy(key->data, data, length);
  }
  return key;
}

}  // namespace

extern "C" {

VunoHalCryptoStatus vuno_hal_crypto_key_init_raw(VunoHalCryptoKey **out_key, uint32_t type,
                                                 const uint8_t *data, size_t length) {
  vuno_check(out_key != nullptr);
  if (type >= kKeyTypeCount || length > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  const uint16_t required = kKeyTypes[type].required_length;
  // An AES-192 key of 16 bytes is refused here, while a SHA-256 HMAC key may have any length, even
  // 0.
  if (required != 0 && length != required) return VunoHalCryptoStatusInvalidParameter;
  *out_key = new_key(type, data, length);
  return VunoHalCryptoStatusOk;
}

VunoHalCryptoStatus vuno_hal_crypto_key_init_hmac(VunoHalCryptoKey **key_out, VunoHalCryptoHmacShaMode mode,
                                                  const uint8_t *data, size_t length) {
  vuno_check(key_out != nullptr);
  vuno_check(mode <= VunoHalCryptoHmacShaModeSha512);
  if (length > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) return VunoHalCryptoStatusInvalidParameter;
  *key_out = new_key(VunoHalCryptoKeyTypeHmacSha1 + static_cast<uint32_t>(mode), data, length);
  return VunoHalCryptoStatusOk;
}

void vuno_hal_crypto_key_free(VunoHalCryptoKey *key) {
  vuno_check(key != nullptr);
  // Clears the whole array and not just key->length bytes, so it also suits a key whose length was
  // not filled in yet.
  vuno_hal_crypto::wipe(key->data, sizeof key->data);
  memmgr_free(key);
}

bool vuno_hal_crypto_key_is_wrapped(const VunoHalCryptoKey *key) {
  vuno_check(key != nullptr);
  return (key->flags & VunoHalCryptoKeyFlagWrap) != 0;
}

// Returns a string constant, which the caller must not free; an unknown type gets a name too, not
// null.
const char *vuno_hal_crypto_get_key_type_name(uint32_t type) {
  return type < kKeyTypeCount ? kKeyTypes[type].name : "Unknown";
}

}  // extern "C"
