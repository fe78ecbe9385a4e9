// The AES engine on mbedTLS: ECB, CBC and CTR.
#include <cstring>

#include "key_material.h"
#include "mbedtls/aes.h"
#include "nwp_link.h"

namespace {

constexpr size_t kBlock = 16;

// Sizes are in bytes, so 16, 24 and 32 select AES-128, AES-192 and AES-256. For a wrapped key this
// is the length of the key inside, not of its wrapped form.
bool valid_key_size(uint32_t size) { return size == 16 || size == 24 || size == 32; }

int run(mbedtls_aes_context &aes, const sl_si91x_aes_config_t &config, uint8_t *output) {
  const bool encrypt = config.encrypt_decrypt == SL_SI91X_AES_ENCRYPT;
  const int mode = encrypt ? MBEDTLS_AES_ENCRYPT : MBEDTLS_AES_DECRYPT;
  const size_t length = config.msg_length;
  switch (config.aes_mode) {
    case SL_SI91X_AES_ECB:
      // mbedTLS handles one ECB block per call, so the message is walked in steps of 16. nwp_aes
      // has already refused a length that is no multiple of 16; a partial last block would be read
      // and written past the end.
      for (size_t at = 0; at < length; at += kBlock) {
        const int ret = mbedtls_aes_crypt_ecb(&aes, mode, config.msg + at, output + at);
        if (ret != 0) return ret;
      }
      return 0;
    case SL_SI91X_AES_CBC: {
      uint8_t iv[kBlock];
      // mbedTLS advances the IV in place, and the caller's configuration is const, so the chaining
      // runs on a copy. Each call therefore starts again from config.iv.
      std::memcpy(iv, config.iv, sizeof(iv));
      return mbedtls_aes_crypt_cbc(&aes, mode, length, iv, config.msg, output);
    }
    default: {  // CTR: the same operation both ways
      uint8_t counter[kBlock];
      uint8_t stream[kBlock];
      // An offset of 0 makes mbedTLS produce a new key stream block at once, so the uninitialised
      // stream is written before it is read.
      size_t offset = 0;
      std::memcpy(counter, config.iv, sizeof(counter));
      return mbedtls_aes_crypt_ctr(&aes, length, &offset, counter, stream, config.msg, output);
    }
  }
}

}  // namespace

sl_status_t nwp_aes(const sl_si91x_aes_config_t &config, uint8_t *output) {
  const uint8_t mode = config.aes_mode;
  if (mode != SL_SI91X_AES_ECB && mode != SL_SI91X_AES_CBC && mode != SL_SI91X_AES_CTR) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  if (config.encrypt_decrypt != SL_SI91X_AES_ENCRYPT &&
      config.encrypt_decrypt != SL_SI91X_AES_DECRYPT) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  if (config.msg_length > SL_SI91X_AES_MAX_DATA_SIZE) return SL_STATUS_INVALID_PARAMETER;
  // CTR takes lengths such as 5; ECB and CBC work on whole blocks, and no padding is added here.
  if (mode != SL_SI91X_AES_CTR && config.msg_length % kBlock != 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  const sl_si91x_aes_key_config_t &key = config.key_config;
  if (!valid_key_size(key.key_size)) return SL_STATUS_INVALID_PARAMETER;

  // A wrapped key takes up a fixed size in key_buffer, whatever the length of the key inside.
  const size_t stored = key.key_type == SL_SI91X_WRAPPED_KEY ? SL_SI91X_WRAPPED_KEY_SIZE
                                                             : key.key_size;
  PlainKey plain;
  const sl_status_t status =
      nwp_plain_key(key.key_type, key.wrap_iv_mode, key.wrap_iv, key.key_buffer, stored, plain);
  if (status != SL_STATUS_OK) return status;
  // An empty message succeeds without touching output, but only after the key itself has been
  // accepted.
  if (config.msg_length == 0) return SL_STATUS_OK;

  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  const unsigned bits = key.key_size * 8;
  // CTR runs the cipher forwards both ways; ECB and CBC decrypt backwards.
  const bool backwards = mode != SL_SI91X_AES_CTR && config.encrypt_decrypt == SL_SI91X_AES_DECRYPT;
  int ret = backwards ? mbedtls_aes_setkey_dec(&aes, plain.data(), bits)
                      : mbedtls_aes_setkey_enc(&aes, plain.data(), bits);
  // A failed key set-up skips the cipher but still reaches the free below.
  if (ret == 0) ret = run(aes, config, output);
  mbedtls_aes_free(&aes);
  return ret == 0 ? SL_STATUS_OK : SL_STATUS_FAIL;
}
