// The TRNG requests. They run no mbedTLS and so take no lock.
#include "nwp_link.h"
#include "sl_si91x_trng.h"

sl_status_t sl_si91x_trng_entropy(void) { return nwp_admit(NwpCommand::TrngEntropy); }

sl_status_t sl_si91x_trng_program_key(const uint32_t *trng_key, uint16_t key_length) {
  if (trng_key == nullptr) return SL_STATUS_NULL_POINTER;
  if (key_length != SL_SI91X_TRNG_KEY_WORDS) return SL_STATUS_INVALID_PARAMETER;
  return nwp_admit(NwpCommand::TrngProgramKey);
}

sl_status_t sl_si91x_trng_get_random_num(uint32_t *random_number, uint16_t length) {
  if (random_number == nullptr && length != 0) return SL_STATUS_NULL_POINTER;
  const sl_status_t admitted = nwp_admit(NwpCommand::TrngRandom);
  if (admitted != SL_STATUS_OK) return admitted;
  return nwp_trng_random(reinterpret_cast<uint8_t *>(random_number), length);
}
