/*
 * Reduces mbedTLS return codes to success or one generic error, so callers cannot tell failures
 * apart except through the log.
 */
#include "crypto_errors.h"

#include "matter/core/logging.h"
#include "mbedtls/error.h"

namespace chip {
namespace Crypto {
namespace Internal {

CHIP_ERROR FromMbedTLS(int result) {
  if (result == 0) return CHIP_NO_ERROR;
  // Longer library text is cut to fit this buffer and stays terminated.
  char text[80];
  mbedtls_strerror(result, text, sizeof text);
  ChipLogError(Crypto, "mbedTLS error: %s", text);
  return CHIP_ERROR_INTERNAL;
}

}  // namespace Internal
}  // namespace Crypto
}  // namespace chip
