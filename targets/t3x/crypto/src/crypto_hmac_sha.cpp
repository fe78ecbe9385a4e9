// HMAC and SHA through the NWP's engines.
#include <string.h>

#include "crypto_internal.h"
#include "sl_si91x_sha.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

using vuno_hal_crypto::kTag;

namespace {

// Both tables are indexed by VunoHalCryptoShaMode, in which SHA-224 comes last and not in order of
// size: index 4 selects SL_SI91X_SHA_224 and a 28-byte digest. A new mode needs an entry in each.
constexpr uint8_t kSdkShaMode[] = {SL_SI91X_SHA_1, SL_SI91X_SHA_256, SL_SI91X_SHA_384, SL_SI91X_SHA_512,
                                   SL_SI91X_SHA_224};
constexpr size_t kShaDigest[] = {20, 32, 48, 64, 28};

}  // namespace

extern "C" {

// Builds a reusable HMAC request with a private copy of the key, so the caller may free the key
// object once this returns. The caller owns the handle until the deinit function takes it.
VunoHalCryptoStatus vuno_hal_crypto_hmac_init(VunoHalCryptoHmac **handle_out, const VunoHalCryptoKey *key) {
  vuno_check(handle_out != nullptr);
  vuno_check(key != nullptr);
  if (!vuno_hal_crypto::is_hmac_type(key->type)) return VunoHalCryptoStatusInvalidParameter;
  auto *handle = static_cast<VunoHalCryptoHmac *>(memmgr_malloc(sizeof(VunoHalCryptoHmac)));
  sl_si91x_hmac_config_t &config = handle->config;
  config.hmac_mode = vuno_hal_crypto::hmac_sdk_mode(key->type);
  // This size is also what deinit uses to wipe the key copy, so it must stay equal to the number
  // of bytes allocated below.
  config.key_config.key_size = key->length;
  if (key->length > 0) {
    handle->key_copy = static_cast<uint8_t *>(memmgr_malloc(key->length));
    memcpy(handle->key_copy, key->data, key->length);
  }
  config.key_config.key = handle->key_copy;
  if (vuno_hal_crypto_key_is_wrapped(key)) {
    config.key_config.key_type = SL_SI91X_WRAPPED_KEY;
    config.key_config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    memcpy(config.key_config.wrap_iv, vuno_hal_crypto::kWrapIv, SL_SI91X_IV_SIZE);
  } else {
    config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  }
  *handle_out = handle;
  return VunoHalCryptoStatusOk;
}

VunoHalCryptoStatus vuno_hal_crypto_hmac_digest(VunoHalCryptoHmac *handle, const uint8_t *input,
                                                uint16_t input_length, uint8_t *output,
                                                size_t output_length) {
  vuno_check(handle != nullptr);
  vuno_check(input != nullptr);
  vuno_check(output != nullptr);
  sl_si91x_hmac_config_t &config = handle->config;
  // The handle stores just the SDK mode, so the key type is worked out by reversing hmac_sdk_mode.
  // A mode one above SHA-1 gives the type one above HmacSha1, SHA-256, whose digest is 32 bytes.
  const uint32_t type = VunoHalCryptoKeyTypeHmacSha1 + (config.hmac_mode - SL_SI91X_HMAC_SHA_1);
  // The length must match exactly; a larger buffer is refused as well.
  if (output_length != vuno_hal_crypto::hmac_digest_length(type)) return VunoHalCryptoStatusInvalidParameter;
  config.msg = input;
  config.msg_length = input_length;
  const sl_status_t status = sl_si91x_hmac(&config, output);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to compute HMAC, , Error Code : 0x%08lX", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  return VunoHalCryptoStatusOk;
}

void vuno_hal_crypto_hmac_deinit(VunoHalCryptoHmac *handle) {
  vuno_check(handle != nullptr);
  // The copy goes first, because its address and size are stored in the handle, which is wiped
  // next.
  if (handle->key_copy != nullptr) {
    vuno_hal_crypto::wipe(handle->key_copy, handle->config.key_config.key_size);
    memmgr_free(handle->key_copy);
  }
  vuno_hal_crypto::wipe(handle, sizeof *handle);
  memmgr_free(handle);
}

VunoHalCryptoStatus vuno_hal_crypto_sha(VunoHalCryptoShaMode sha_mode, const uint8_t *msg, uint16_t msg_length,
                                        uint8_t *digest, size_t digest_length) {
  // The cast to unsigned turns a negative value into a huge one, so a single comparison protects
  // both table lookups below.
  if (static_cast<uint32_t>(sha_mode) > VunoHalCryptoShaModeSha244) vuno_crash("Invalid SHA mode");
  vuno_check(msg != nullptr);
  // An empty message trips a check here, whereas a wrong digest length is reported through the
  // status.
  vuno_check(msg_length != 0);
  vuno_check(digest != nullptr);
  if (digest_length != kShaDigest[sha_mode]) return VunoHalCryptoStatusInvalidParameter;
  const sl_status_t status = sl_si91x_sha(kSdkShaMode[sha_mode], msg, msg_length, digest);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed, Error Code : 0x%08lX", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  return VunoHalCryptoStatusOk;
}

}  // extern "C"
