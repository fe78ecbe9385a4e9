// Key wrapping and random numbers through the NWP.
#include <string.h>

#include "crypto_internal.h"
#include "sl_si91x_trng.h"
#include "sl_si91x_wrap.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

using vuno_hal_crypto::kTag;

namespace {

// The TRNG's key, programmed before every draw.
constexpr uint32_t kTrngKey[SL_SI91X_TRNG_KEY_WORDS] = {0x16157E2Bu, 0xA6D2AE28u, 0x8815F7ABu, 0x3C4FCF09u};
constexpr uint32_t kTrngDraws = 10;

constexpr uint16_t kRandomLength[] = {16, 24, 32, 20, 32, 48, 64, 28, 32};

// The size of the wrapped form: 32 bytes, or an HMAC key padded to 16.
size_t wrapped_size(const VunoHalCryptoKey *key) {
  if (!vuno_hal_crypto::is_hmac_type(key->type)) return SL_SI91X_WRAPPED_KEY_SIZE;
  return (static_cast<size_t>(key->length) + 15u) / 16u * 16u;
}

}  // namespace

extern "C" {

VunoHalCryptoStatus vuno_hal_crypto_wrap_key(const VunoHalCryptoKey *key, VunoHalCryptoKey **wrapped_key_out) {
  vuno_check(key != nullptr);
  vuno_check(wrapped_key_out != nullptr);
  if (key->length > SL_SI91X_WRAP_KEY_BUFFER_SIZE || vuno_hal_crypto_key_is_wrapped(key)) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  // The engine writes the whole wrapped form into the new key's data.
  if (wrapped_size(key) > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) return VunoHalCryptoStatusInvalidParameter;

  auto *config = static_cast<sl_si91x_wrap_config_t *>(memmgr_malloc(sizeof(sl_si91x_wrap_config_t)));
  config->key_type = SL_SI91X_TRANSPARENT_KEY;
  config->key_size = key->length;
  if (vuno_hal_crypto::is_hmac_type(key->type)) {
    config->padding = 1;
    config->hmac_sha_mode = vuno_hal_crypto::hmac_sdk_mode(key->type);
  }
  config->wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
  memcpy(config->key_buffer, key->data, key->length);
  memcpy(config->wrap_iv, vuno_hal_crypto::kWrapIv, SL_SI91X_IV_SIZE);

  auto *wrapped = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  const sl_status_t status = sl_si91x_wrap(config, wrapped->data);
  VunoHalCryptoStatus result = VunoHalCryptoStatusOk;
  if (status == SL_STATUS_OK) {
    wrapped->type = key->type;
    wrapped->flags = key->flags | VunoHalCryptoKeyFlagWrap;
    wrapped->length = vuno_hal_crypto::is_hmac_type(key->type) ? static_cast<uint16_t>(config->key_size)
                                                               : SL_SI91X_WRAPPED_KEY_SIZE;
    *wrapped_key_out = wrapped;
  } else {
    if (status == SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE) {
      result = VunoHalCryptoStatusUnavailable;
    } else {
      VUNO_LOG_E(kTag, "Failed to wrap key: 0x%08lX", static_cast<unsigned long>(status));
      result = VunoHalCryptoStatusDriverError;
    }
    vuno_hal_crypto_key_free(wrapped);
  }
  vuno_hal_crypto::wipe(config, sizeof *config);
  memmgr_free(config);
  return result;
}

VunoHalCryptoStatus vuno_hal_crypto_is_key_wrapping_supported(void) {
  static constexpr uint8_t kZeros[16] = {};
  VunoHalCryptoKey *key = nullptr;
  vuno_check(vuno_hal_crypto_key_init_raw(&key, VunoHalCryptoKeyTypeAes128, kZeros, sizeof kZeros) ==
             VunoHalCryptoStatusOk);
  VunoHalCryptoKey *wrapped = nullptr;
  const VunoHalCryptoStatus status = vuno_hal_crypto_wrap_key(key, &wrapped);
  if (wrapped != nullptr) vuno_hal_crypto_key_free(wrapped);
  vuno_hal_crypto_key_free(key);
  return status;
}

VunoHalCryptoStatus vuno_hal_crypto_gen_random_buf(uint8_t *buf, size_t size) {
  vuno_check(buf != nullptr);
  vuno_check(size != 0 && size <= VUNO_HAL_CRYPTO_RANDOM_MAX);
  sl_status_t status = sl_si91x_trng_entropy();
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to check TRNG entropy: 0x%08lx\r\n", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  status = sl_si91x_trng_program_key(kTrngKey, SL_SI91X_TRNG_KEY_WORDS);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to program TRNG key: 0x%08lx\r\n", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  for (uint32_t draw = 0; draw < kTrngDraws; ++draw) {
    // The SDK takes a word pointer but fills bytes at any alignment.
    status = sl_si91x_trng_get_random_num(reinterpret_cast<uint32_t *>(buf), static_cast<uint16_t>(size));
    if (status != SL_STATUS_TRNG_DUPLICATE_ENTROPY) break;
  }
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to get random numbers: 0x%08lx\r\n", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  return VunoHalCryptoStatusOk;
}

VunoHalCryptoStatus vuno_hal_crypto_gen_random_key(VunoHalCryptoKey **key_out, uint32_t type) {
  vuno_check(key_out != nullptr);
  if (type > VunoHalCryptoKeyTypeEcdsaPriv256) return VunoHalCryptoStatusInvalidParameter;
  auto *key = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  key->type = type;
  key->flags = VunoHalCryptoKeyFlagNone;
  key->length = kRandomLength[type];
  const VunoHalCryptoStatus status = vuno_hal_crypto_gen_random_buf(key->data, key->length);
  if (status != VunoHalCryptoStatusOk) {
    vuno_hal_crypto_key_free(key);
    return status;
  }
  *key_out = key;
  return VunoHalCryptoStatusOk;
}

}  // extern "C"
