// The hash and HMAC engines on mbedTLS.
#include "key_material.h"
#include "mbedtls/md.h"
#include "nwp_link.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_sha.h"

namespace {

// Turns a request's mode number into an mbedTLS digest descriptor and runs the one-shot hash or
// HMAC over the whole message. Both entry points refuse an unmapped mode with
// SL_STATUS_INVALID_PARAMETER before touching the output, and report an mbedTLS error as
// SL_STATUS_FAIL. The HMAC path first recovers its key through nwp_plain_key, so plain and wrapped
// keys meet in the same computation.
const mbedtls_md_info_t *sha_info(uint8_t sha_mode) {
  switch (sha_mode) {
    case SL_SI91X_SHA_1: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
    case SL_SI91X_SHA_224: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA224);
    case SL_SI91X_SHA_256: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    case SL_SI91X_SHA_384: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA384);
    case SL_SI91X_SHA_512: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA512);
    default: return nullptr;
  }
}

// Kept apart from sha_info because HMAC requests number their modes with their own constants;
// SHA-224 has no HMAC mode here and ends in nullptr.
const mbedtls_md_info_t *hmac_info(uint8_t hmac_mode) {
  switch (hmac_mode) {
    case SL_SI91X_HMAC_SHA_1: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA1);
    case SL_SI91X_HMAC_SHA_256: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    case SL_SI91X_HMAC_SHA_384: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA384);
    case SL_SI91X_HMAC_SHA_512: return mbedtls_md_info_from_type(MBEDTLS_MD_SHA512);
    default: return nullptr;
  }
}

}  // namespace

// The digest buffer must hold the full output of the chosen hash, for example 32 bytes for SHA-256
// or 64 for SHA-512.
sl_status_t nwp_sha(uint8_t sha_mode, const uint8_t *msg, uint16_t msg_length, uint8_t *digest) {
  const mbedtls_md_info_t *info = sha_info(sha_mode);
  if (info == nullptr) return SL_STATUS_INVALID_PARAMETER;
  return mbedtls_md(info, msg, msg_length, digest) == 0 ? SL_STATUS_OK : SL_STATUS_FAIL;
}

sl_status_t nwp_hmac(const sl_si91x_hmac_config_t &config, uint8_t *output) {
  const mbedtls_md_info_t *info = hmac_info(config.hmac_mode);
  if (info == nullptr) return SL_STATUS_INVALID_PARAMETER;
  const sl_si91x_hmac_key_config_t &key = config.key_config;
  // Its destructor zeroes the recovered key on each return path below, the failing ones included.
  PlainKey plain;
  const sl_status_t status =
      nwp_plain_key(key.key_type, key.wrap_iv_mode, key.wrap_iv, key.key, key.key_size, plain);
  if (status != SL_STATUS_OK) return status;
  const int ret =
      mbedtls_md_hmac(info, plain.data(), plain.size(), config.msg, config.msg_length, output);
  return ret == 0 ? SL_STATUS_OK : SL_STATUS_FAIL;
}
