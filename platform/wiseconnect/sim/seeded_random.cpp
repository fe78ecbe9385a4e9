// The network processor's entropy. A seeded generator rather than the
// host's random source, so that the same seed and inputs give the same run
// (keys generated, signatures' nonces drawn by mbedTLS, random numbers the
// firmware asks for). Not cryptographically strong; it stands in for the
// TRNG of a simulated device only.
#include <cstdint>

#include "nwp_core.h"
#include "nwp_sim.h"

namespace {

constexpr uint64_t kDefaultSeed = 0x917A5EEDull;
uint64_t random_state = kDefaultSeed;

// splitmix64: small, fast, and every seed gives a full-period sequence.
uint64_t next_word() {
  uint64_t z = (random_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void nwp_sim_seed_random(uint64_t seed) { random_state = seed; }

void nwp_random_bytes(uint8_t *out, size_t length) {
  while (length > 0) {
    uint64_t word = next_word();
    for (int i = 0; i < 8 && length > 0; ++i, --length) {
      *out++ = static_cast<uint8_t>(word);
      word >>= 8;
    }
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
