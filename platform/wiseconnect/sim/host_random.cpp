// The network processor's entropy: the host's random source.
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

#include "nwp_core.h"

void nwp_random_bytes(uint8_t *out, size_t length) {
  while (length > 0) {
    const ssize_t got = getrandom(out, length, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::abort();  // the host has no random source: nothing sound to answer
    }
    out += got;
    length -= static_cast<size_t>(got);
  }
}

int nwp_mbedtls_random(void *, unsigned char *out, size_t length) {
  nwp_random_bytes(out, length);
  return 0;
}

sl_status_t nwp_trng_random(uint8_t *out, size_t length) {
  nwp_random_bytes(out, length);
  return SL_STATUS_OK;
}
