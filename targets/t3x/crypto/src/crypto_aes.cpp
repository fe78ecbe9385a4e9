// AES through the NWP's engine.
#include <string.h>

#include "crypto_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

using vuno_hal_crypto::kTag;

namespace {

// Indexed by VunoHalCryptoAesMode, so the entries must keep that enum's order; init checks the
// mode against Ctr, the last entry, before it indexes.
constexpr uint8_t kSdkAesMode[] = {SL_SI91X_AES_CBC, SL_SI91X_AES_ECB, SL_SI91X_AES_CTR};
// Key sizes in bytes, indexed by key type. The AES types are the lowest three, so type 1, AES-192,
// gives 24.
constexpr uint32_t kAesKeySize[] = {16, 24, 32};

// Completes the request kept in the handle and hands it to the engine. Direction, input and IV are
// set afresh on each call, while mode and key stay as init left them. Two calls running at once on
// one handle would overwrite each other's request.
VunoHalCryptoStatus aes_run(VunoHalCryptoAes *handle, uint8_t direction, const uint8_t *iv,
                            const uint8_t *input, uint16_t input_length, uint8_t *output) {
  vuno_check(handle != nullptr);
  vuno_check(input != nullptr);
  sl_si91x_aes_config_t &config = handle->config;
  // Whole 16-byte blocks are required in CTR mode too: 32 passes, 20 leaves 4 over and is refused,
  // and 0 passes.
  if (input_length % 16 != 0 || input_length > VUNO_HAL_CRYPTO_AES_MAX_INPUT) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  // ECB uses no IV, so a null one is accepted in that mode alone.
  if (config.aes_mode != SL_SI91X_AES_ECB && iv == nullptr) return VunoHalCryptoStatusInvalidParameter;
  config.encrypt_decrypt = direction;
  config.msg = input;
  config.msg_length = input_length;
  config.iv = iv;
  const sl_status_t status = sl_si91x_aes(&config, output);
  if (status != SL_STATUS_OK) {
    if (direction == SL_SI91X_AES_ENCRYPT) {
      VUNO_LOG_E(kTag, "AES encryption failed, Error Code : 0x%08lX", static_cast<unsigned long>(status));
    } else {
      VUNO_LOG_E(kTag, "AES decryption failed, Error Code : 0x%08lX", static_cast<unsigned long>(status));
    }
    return VunoHalCryptoStatusDriverError;
  }
  return VunoHalCryptoStatusOk;
}

}  // namespace

extern "C" {

VunoHalCryptoStatus vuno_hal_crypto_aes_init(VunoHalCryptoAes **aes, VunoHalCryptoAesMode mode,
                                             const VunoHalCryptoKey *key) {
  vuno_check(aes != nullptr);
  vuno_check(key != nullptr);
  vuno_check(mode <= VunoHalCryptoAesModeCtr);
  if (key->type > VunoHalCryptoKeyTypeAes256 || key->length > SL_SI91X_AES_KEY_BUFFER_SIZE) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  auto *handle = static_cast<VunoHalCryptoAes *>(memmgr_malloc(sizeof(VunoHalCryptoAes)));
  sl_si91x_aes_config_t &config = handle->config;
  config.aes_mode = kSdkAesMode[mode];
  config.encrypt_decrypt = SL_SI91X_AES_ENCRYPT;
  // The size follows from the type; key->length says only how many bytes are copied into the
  // buffer below.
  config.key_config.key_size = kAesKeySize[key->type];
  // The NWP unwraps with the IV it wrapped with, so a wrapped key's request has to carry that IV
  // and its mode.
  if (vuno_hal_crypto_key_is_wrapped(key)) {
    config.key_config.key_type = SL_SI91X_WRAPPED_KEY;
    config.key_config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    memcpy(config.key_config.wrap_iv, vuno_hal_crypto::kWrapIv, SL_SI91X_IV_SIZE);
  } else {
    config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  }
  // The handle gets its own copy of the key, so the caller may free the key object after init. The
  // length test above keeps the copy inside the buffer.
  memcpy(config.key_config.key_buffer, key->data, key->length);
  *aes = handle;
  return VunoHalCryptoStatusOk;
}

VunoHalCryptoStatus vuno_hal_crypto_aes_encrypt(VunoHalCryptoAes *handle, const uint8_t *iv,
                                                const uint8_t *input, uint16_t input_length,
                                                uint8_t *output) {
  return aes_run(handle, SL_SI91X_AES_ENCRYPT, iv, input, input_length, output);
}

VunoHalCryptoStatus vuno_hal_crypto_aes_decrypt(VunoHalCryptoAes *handle, const uint8_t *iv,
                                                const uint8_t *input, uint16_t input_length,
                                                uint8_t *output) {
  return aes_run(handle, SL_SI91X_AES_DECRYPT, iv, input, input_length, output);
}

void vuno_hal_crypto_aes_deinit(VunoHalCryptoAes *handle) {
  vuno_check(handle != nullptr);
  // The request holds a copy of the key.
  vuno_hal_crypto::wipe(handle, sizeof *handle);
  memmgr_free(handle);
}

}  // extern "C"
