// ECDSA signing and verification through the NWP's engine.
#include <string.h>

#include "crypto_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

using vuno_hal_crypto::kTag;

namespace {

// Indexed by VunoHalCryptoEcdsaMode, so the order must follow that enum. Both init functions check
// the mode against Sha512, the last entry, first.
constexpr uint8_t kSdkHash[] = {SL_SI91X_ECDSA_SHA_256, SL_SI91X_ECDSA_SHA_384, SL_SI91X_ECDSA_SHA_512};

// Every type other than the two 224-bit ones maps to SECP256R1, so callers must rule out non-ECDSA
// types before asking.
uint8_t curve_of(uint32_t type) {
  return (type == VunoHalCryptoKeyTypeEcdsaPriv224 || type == VunoHalCryptoKeyTypeEcdsaPub224)
             ? SL_SI91X_ECC_SECP224R1
             : SL_SI91X_ECC_SECP256R1;
}

}  // namespace

extern "C" {

// Prepares a signing request that later calls to the sign function reuse. On success the caller
// owns the handle and gives it back through the sign deinit function; on a wrong key type
// *handle_out is left untouched.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_sign_init(VunoHalCryptoEcdsaSign **handle_out,
                                                    VunoHalCryptoEcdsaMode mode,
                                                    const VunoHalCryptoKey *key) {
  vuno_check(handle_out != nullptr);
  vuno_check(key != nullptr);
  vuno_check(mode <= VunoHalCryptoEcdsaModeSha512);
  if (key->type != VunoHalCryptoKeyTypeEcdsaPriv224 && key->type != VunoHalCryptoKeyTypeEcdsaPriv256) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  auto *handle = static_cast<VunoHalCryptoEcdsaSign *>(memmgr_malloc(sizeof(VunoHalCryptoEcdsaSign)));
  sl_si91x_ecdsa_config_t &config = handle->config;
  config.ecdsa_operation = SL_SI91X_ECDSA_GENERATE_SIGN;
  config.curve_id = curve_of(key->type);
  config.sha_mode = kSdkHash[mode];
  // The request points into the key object and does not copy it. The key must therefore outlive
  // the handle: freeing it earlier wipes the bytes and leaves this pointer dangling.
  config.private_key = key->data;
  config.private_key_length = static_cast<uint8_t>(key->length);
  if (vuno_hal_crypto_key_is_wrapped(key)) {
    // For a wrapped key the engine is given the fixed size of the wrapped form, which replaces the
    // length taken from the key object just above.
    config.private_key_length = SL_SI91X_WRAPPED_KEY_SIZE;
    config.key_config.key_type = SL_SI91X_WRAPPED_KEY;
    config.key_config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
    memcpy(config.key_config.wrap_iv, vuno_hal_crypto::kWrapIv, SL_SI91X_IV_SIZE);
  } else {
    config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  }
  *handle_out = handle;
  return VunoHalCryptoStatusOk;
}

// Mirrors the signing init for public keys. The type test keeps a private key from being passed as
// a public one, and the wrap flag is not consulted, since the key is always handed over in
// transparent form.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_verify_init(VunoHalCryptoEcdsaVerify **handle_out,
                                                      VunoHalCryptoEcdsaMode mode,
                                                      const VunoHalCryptoKey *key) {
  vuno_check(handle_out != nullptr);
  vuno_check(key != nullptr);
  vuno_check(mode <= VunoHalCryptoEcdsaModeSha512);
  if (key->type != VunoHalCryptoKeyTypeEcdsaPub224 && key->type != VunoHalCryptoKeyTypeEcdsaPub256) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  auto *handle = static_cast<VunoHalCryptoEcdsaVerify *>(memmgr_malloc(sizeof(VunoHalCryptoEcdsaVerify)));
  sl_si91x_ecdsa_config_t &config = handle->config;
  config.ecdsa_operation = SL_SI91X_ECDSA_VERIFY_SIGN;
  config.curve_id = curve_of(key->type);
  config.sha_mode = kSdkHash[mode];
  // As with signing, this borrows the caller's bytes, so the key object has to stay alive until
  // the last verification with this handle.
  config.public_key = key->data;
  config.public_key_length = static_cast<uint8_t>(key->length);
  config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  *handle_out = handle;
  return VunoHalCryptoStatusOk;
}

// Signs the message with the key and hash chosen at init. *output_length is read as the capacity
// of `output` and, on success, overwritten with the signature's length, so it must be set again
// before each call. On a driver error it keeps its value.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_sign(VunoHalCryptoEcdsaSign *handle, const uint8_t *input,
                                               uint16_t input_length, uint8_t *output,
                                               size_t *output_length) {
  vuno_check(handle != nullptr);
  vuno_check(input != nullptr);
  vuno_check(output != nullptr);
  vuno_check(output_length != nullptr);
  sl_si91x_ecdsa_config_t &config = handle->config;
  vuno_check(config.private_key != nullptr);
  config.message = input;
  config.message_length = input_length;
  // When signing, the signature is the result and goes to `output`, so the field that carries a
  // signature to be verified is cleared.
  config.signature = nullptr;
  // The request carries the capacity in one byte; a larger buffer is
  // offered as 255 bytes (every signature is far shorter) rather than
  // truncated to its low byte.
  config.signature_length = static_cast<uint8_t>(*output_length > 255 ? 255 : *output_length);
  const sl_status_t status = sl_si91x_ecdsa(&config, output);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to sign data, Error Code : 0x%08lX", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  *output_length = config.signature_length;
  return VunoHalCryptoStatusOk;
}

// Tells three outcomes apart: Ok for a signature that matches, Fail when the engine ran but did
// not confirm it, and DriverError when the engine could not do the check.
VunoHalCryptoStatus vuno_hal_crypto_ecdsa_verify(VunoHalCryptoEcdsaVerify *handle, const uint8_t *input,
                                                 uint16_t input_length, const uint8_t *signature,
                                                 uint16_t signature_length) {
  vuno_check(handle != nullptr);
  vuno_check(input != nullptr);
  vuno_check(signature != nullptr);
  sl_si91x_ecdsa_config_t &config = handle->config;
  config.message = input;
  config.message_length = input_length;
  config.signature = signature;
  config.signature_length = static_cast<uint8_t>(signature_length);
  // Starts at 0, so the signature counts as valid only if the engine itself sets this byte to 1.
  uint8_t result = 0;
  const sl_status_t status = sl_si91x_ecdsa(&config, &result);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to verify data, Error Code : 0x%08lX", static_cast<unsigned long>(status));
    return VunoHalCryptoStatusDriverError;
  }
  return result == 1 ? VunoHalCryptoStatusOk : VunoHalCryptoStatusFail;
}

// The handle holds a pointer to the private key and not its bytes, so it is freed without a wipe.
// The key object remains the caller's to free.
void vuno_hal_crypto_ecdsa_sign_deinit(VunoHalCryptoEcdsaSign *handle) {
  vuno_check(handle != nullptr);
  memmgr_free(handle);
}

void vuno_hal_crypto_ecdsa_verify_deinit(VunoHalCryptoEcdsaVerify *handle) {
  vuno_check(handle != nullptr);
  memmgr_free(handle);
}

}  // extern "C"
