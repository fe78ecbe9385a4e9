// "crypto_test": opens a nested shell (prompt "crypto_test") on the
// command's pipe whose seven commands exercise the crypto layer with the
// tool's fixed test keys and published test vectors, printing coloured
// pass and fail lines:
//   aes            AES-128/192/256 round trips in ECB, CTR and CBC,
//                  plain and (where the NWP can) with a wrapped key
//   aes_vectors    AES-256-ECB of 16 zero bytes under the key store's
//                  check keys (Main, ids 0 to 4)
//   ecdsa          a stored P-256 signature, then P-256 and P-224 sign and
//                  verify with SHA-256/384/512, plain and wrapped
//   hmac           the published "larger than block-size key" HMACs
//   sha            SHA-1/256/384/512/224 of the FIPS 180 two-block message
//   mbedtls_edsa   a P-256 public key through PSA, and the key wrapped
//   csr            a certificate request for a fixed P-256 test key
// The command waits for the record "wifi" (the NWP runs).
#pragma once

#include "cli/registry.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table entry. Runs in its own command thread. Thread-safe;
// NOT interrupt-safe.
void crypto_test(PipeSide *pipe, VunoString *args, void *context);

#ifdef __cplusplus
}
#endif
