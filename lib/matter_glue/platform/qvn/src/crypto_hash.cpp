// SHA-256 on mbedTLS.
#include "matter/core/logging.h"
#include "matter/crypto/crypto_pal.h"
#include "mbedtls/error.h"
#include "mbedtls/sha256.h"

namespace chip {
namespace Crypto {

CHIP_ERROR Hash_SHA256(const uint8_t *data, size_t data_length, uint8_t *out_buffer) {
  VerifyOrReturnError(out_buffer != nullptr, CHIP_ERROR_INVALID_ARGUMENT);
  // Null data is accepted only with length 0, which gives the digest of the empty message.
  VerifyOrReturnError(data != nullptr || data_length == 0, CHIP_ERROR_INVALID_ARGUMENT);
  // The final 0 selects SHA-256; 1 would select SHA-224. The output buffer must have room for 32
  // bytes, since no size is passed.
  const int result = mbedtls_sha256_ret(data, data_length, out_buffer, 0);
  if (result != 0) {
    char text[64];
    mbedtls_strerror(result, text, sizeof(text));
    ChipLogError(Crypto, "mbedTLS error: %s", text);
    return CHIP_ERROR_INTERNAL;
  }
  return CHIP_NO_ERROR;
}

}  // namespace Crypto
}  // namespace chip
