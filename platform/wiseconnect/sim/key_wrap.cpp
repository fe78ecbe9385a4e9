// Key wrapping: AES-256-CBC under the device's key-encryption key, with the
// IV the request gives; keys zero-padded as sl_si91x_wrap.h describes.
#include <cstring>

#include "key_material.h"
#include "mbedtls/aes.h"
#include "mbedtls/platform_util.h"
#include "nwp_core.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_wrap.h"

namespace {

// Recovers plain keys from requests and wraps new ones with AES-256-CBC under the key held in
// nwp_core. Both directions copy the key into a PlainKey and run kek_cbc on that copy in place, so
// the caller's input stays unchanged and the working copy is zeroed when its owner goes. Lengths
// are checked or rounded to whole blocks before the cipher runs, because CBC takes only multiples
// of 16 bytes.
constexpr size_t kBlock = 16;

// Encrypts or decrypts `length` bytes (a multiple of 16) in place.
bool kek_cbc(int mode, const uint8_t *wrap_iv, uint8_t *data, size_t length) {
  mbedtls_aes_context aes;
  mbedtls_aes_init(&aes);
  // mbedTLS advances the IV as it works through the blocks, so it gets a copy and the request's IV
  // stays as given.
  uint8_t iv[kBlock];
  std::memcpy(iv, wrap_iv, sizeof(iv));
  const uint8_t *kek = nwp_core().key_encryption_key;
  // AES decryption needs its own key schedule, so the direction picks the setup call as well as
  // the cipher mode.
  int ret = mode == MBEDTLS_AES_ENCRYPT ? mbedtls_aes_setkey_enc(&aes, kek, 256)
                                        : mbedtls_aes_setkey_dec(&aes, kek, 256);
  if (ret == 0) ret = mbedtls_aes_crypt_cbc(&aes, mode, length, iv, data, data);
  mbedtls_aes_free(&aes);
  return ret == 0;
}

}  // namespace

void PlainKey::wipe() {
  // An ordinary memset before the memory is released could be optimised away;
  // mbedtls_platform_zeroize is made to stay.
  if (!bytes_.empty()) mbedtls_platform_zeroize(bytes_.data(), bytes_.size());
}

void PlainKey::assign_zeros(size_t size) {
  // Must come before assign, which may move to a larger buffer and release the old one with the
  // key bytes still in it.
  wipe();
  bytes_.assign(size, 0);
}

size_t nwp_hmac_block_size(uint8_t hmac_mode) {
  switch (hmac_mode) {
    case SL_SI91X_HMAC_SHA_1:
    case SL_SI91X_HMAC_SHA_256:
      return 64;
    case SL_SI91X_HMAC_SHA_384:
    case SL_SI91X_HMAC_SHA_512:
      return 128;
    default:
      return 0;
  }
}

sl_status_t nwp_plain_key(uint32_t key_type, uint32_t wrap_iv_mode, const uint8_t *wrap_iv,
                          const uint8_t *data, size_t length, PlainKey &out) {
  if (key_type == SL_SI91X_TRANSPARENT_KEY) {
    out.assign_zeros(length);
    // An empty key may come with null pointers, which memcpy must not be given even for zero
    // bytes.
    if (length > 0) std::memcpy(out.data(), data, length);
    return SL_STATUS_OK;
  }
  if (key_type != SL_SI91X_WRAPPED_KEY || wrap_iv_mode != SL_SI91X_WRAP_IV_CBC_MODE ||
      length == 0 || length % kBlock != 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  out.assign_zeros(length);
  std::memcpy(out.data(), data, length);
  return kek_cbc(MBEDTLS_AES_DECRYPT, wrap_iv, out.data(), length) ? SL_STATUS_OK
                                                                    : SL_STATUS_FAIL;
}

sl_status_t nwp_wrap(sl_si91x_wrap_config_t &config, uint8_t *output) {
  if (!nwp_core().config.key_wrapping) return SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE;
  if (config.key_type != SL_SI91X_TRANSPARENT_KEY ||
      config.wrap_iv_mode != SL_SI91X_WRAP_IV_CBC_MODE || config.key_size == 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  size_t wrapped_size = 0;
  // Padding 0 gives a fixed-size result: a shorter key is followed by zeros up to
  // SL_SI91X_WRAPPED_KEY_SIZE, and config.key_size is left alone.
  if (config.padding == 0) {
    if (config.key_size > SL_SI91X_WRAPPED_KEY_SIZE) return SL_STATUS_INVALID_PARAMETER;
    wrapped_size = SL_SI91X_WRAPPED_KEY_SIZE;
  } else if (config.padding == 1) {
    const size_t block = nwp_hmac_block_size(config.hmac_sha_mode);
    if (block == 0 || config.key_size > SL_SI91X_WRAP_KEY_BUFFER_SIZE) {
      return SL_STATUS_INVALID_PARAMETER;
    }
    // Past the block size HMAC hashes the key, so zero padding would change
    // the MAC: take only keys that need none.
    if (config.key_size > block && config.key_size % kBlock != 0) {
      return SL_STATUS_INVALID_PARAMETER;
    }
    // Rounds up to whole blocks: 20 bytes become (20 + 15) / 16 * 16 = 32. HMAC itself zero-fills
    // a key shorter than the hash block, so with a 64-byte block the 12 added zeros leave the MAC
    // unchanged.
    wrapped_size = (config.key_size + kBlock - 1) / kBlock * kBlock;
  } else {
    return SL_STATUS_INVALID_PARAMETER;
  }

  // Starts as all zeros, so whatever the copy below does not cover is the padding.
  PlainKey padded(wrapped_size);
  std::memcpy(padded.data(), config.key_buffer, config.key_size);
  if (!kek_cbc(MBEDTLS_AES_ENCRYPT, config.wrap_iv, padded.data(), wrapped_size)) {
    return SL_STATUS_FAIL;
  }
  std::memcpy(output, padded.data(), wrapped_size);
  // The caller needs the rounded length to pass the wrapped key back later; nwp_plain_key refuses
  // one that is not a multiple of 16.
  if (config.padding == 1) config.key_size = static_cast<uint32_t>(wrapped_size);
  return SL_STATUS_OK;
}
