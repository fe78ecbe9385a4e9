// The crypto-engine requests: the driver's own checks, then the command to
// the network processor under the mbedTLS lock.
#include "mbedtls_lock.h"
#include "nwp_link.h"
#include "sl_si91x_aes.h"
#include "sl_si91x_ecdsa.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_sha.h"
#include "sl_si91x_wrap.h"

sl_status_t sl_si91x_aes(const sl_si91x_aes_config_t *config, uint8_t *output) {
  if (config == nullptr || output == nullptr) return SL_STATUS_NULL_POINTER;
  if (config->msg == nullptr && config->msg_length != 0) return SL_STATUS_NULL_POINTER;
  if (config->aes_mode != SL_SI91X_AES_ECB && config->iv == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::Aes);
  if (admitted != SL_STATUS_OK) return admitted;
  MbedtlsLockGuard lock;
  return nwp_aes(*config, output);
}

sl_status_t sl_si91x_ecdsa(sl_si91x_ecdsa_config_t *config, uint8_t *output) {
  if (config == nullptr || output == nullptr) return SL_STATUS_NULL_POINTER;
  if (config->message == nullptr && config->message_length != 0) return SL_STATUS_NULL_POINTER;
  if (config->ecdsa_operation == SL_SI91X_ECDSA_GENERATE_SIGN && config->private_key == nullptr) {
    return SL_STATUS_NULL_POINTER;
  }
  if (config->ecdsa_operation == SL_SI91X_ECDSA_VERIFY_SIGN &&
      (config->public_key == nullptr || config->signature == nullptr)) {
    return SL_STATUS_NULL_POINTER;
  }
  const sl_status_t admitted = nwp_admit(NwpCommand::Ecdsa);
  if (admitted != SL_STATUS_OK) return admitted;
  MbedtlsLockGuard lock;
  return nwp_ecdsa(*config, output);
}

sl_status_t sl_si91x_hmac(const sl_si91x_hmac_config_t *config, uint8_t *output) {
  if (config == nullptr || output == nullptr) return SL_STATUS_NULL_POINTER;
  if (config->msg == nullptr && config->msg_length != 0) return SL_STATUS_NULL_POINTER;
  if (config->key_config.key == nullptr && config->key_config.key_size != 0) {
    return SL_STATUS_NULL_POINTER;
  }
  const sl_status_t admitted = nwp_admit(NwpCommand::Hmac);
  if (admitted != SL_STATUS_OK) return admitted;
  MbedtlsLockGuard lock;
  return nwp_hmac(*config, output);
}

sl_status_t sl_si91x_sha(uint8_t sha_mode, const uint8_t *msg, uint16_t msg_length,
                         uint8_t *digest) {
  if (digest == nullptr || (msg == nullptr && msg_length != 0)) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::Sha);
  if (admitted != SL_STATUS_OK) return admitted;
  MbedtlsLockGuard lock;
  return nwp_sha(sha_mode, msg, msg_length, digest);
}

sl_status_t sl_si91x_wrap(sl_si91x_wrap_config_t *config, uint8_t *output) {
  if (config == nullptr || output == nullptr) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::Wrap);
  if (admitted != SL_STATUS_OK) return admitted;
  MbedtlsLockGuard lock;
  return nwp_wrap(*config, output);
}
