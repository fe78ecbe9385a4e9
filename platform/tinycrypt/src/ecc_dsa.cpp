// ECDSA on P-256 over mbedTLS (see tinycrypt/ecc_dsa.h).
#include "tinycrypt/ecc_dsa.h"

#include "curve.h"
#include "mbedtls/ecdsa.h"

using tinycrypt::group;
using tinycrypt::Mpi;
using tinycrypt::Point;

extern "C" {

// Signs and verifies over the shared P-256 group, converting keys and signatures between
// fixed-width bytes and mbedTLS numbers. Signing needs the random hook and stops at once without
// it; verifying takes no random source. Both check the key before the ECDSA step, and an mbedTLS
// error at any stage comes back as TC_CRYPTO_FAIL.
int uECC_sign(const uint8_t *p_private_key, const uint8_t *p_message_hash, unsigned p_hash_size,
              uint8_t *p_signature, uECC_Curve) {
  auto *rng = tinycrypt::rng_or_null();
  if (rng == nullptr) return TC_CRYPTO_FAIL;
  Mpi d, r, s;
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  if (mbedtls_mpi_read_binary(&d.value, p_private_key, NUM_ECC_BYTES) != 0 ||
      mbedtls_ecp_check_privkey(&grp, &d.value) != 0) {
    return TC_CRYPTO_FAIL;
  }
  // Of a hash longer than 32 bytes, mbedTLS uses the leftmost 32.
  if (mbedtls_ecdsa_sign(&grp, &r.value, &s.value, &d.value, p_message_hash, p_hash_size, rng, nullptr) != 0) {
    return TC_CRYPTO_FAIL;
  }
  // Each half is padded with leading zeros to 32 bytes, so s starts at byte 32 however small r is.
  return mbedtls_mpi_write_binary(&r.value, p_signature, NUM_ECC_BYTES) == 0 &&
                 mbedtls_mpi_write_binary(&s.value, p_signature + NUM_ECC_BYTES, NUM_ECC_BYTES) == 0
             ? TC_CRYPTO_SUCCESS
             : TC_CRYPTO_FAIL;
}

int uECC_verify(const uint8_t *p_public_key, const uint8_t *p_message_hash, unsigned p_hash_size,
                const uint8_t *p_signature, uECC_Curve) {
  Point q;
  Mpi r, s;
  if (!tinycrypt::read_point_bytes(q.value, p_public_key)) return TC_CRYPTO_FAIL;
  if (mbedtls_mpi_read_binary(&r.value, p_signature, NUM_ECC_BYTES) != 0 ||
      mbedtls_mpi_read_binary(&s.value, p_signature + NUM_ECC_BYTES, NUM_ECC_BYTES) != 0) {
    return TC_CRYPTO_FAIL;
  }
  auto &grp = const_cast<mbedtls_ecp_group &>(group());
  if (mbedtls_ecp_check_pubkey(&grp, &q.value) != 0) return TC_CRYPTO_FAIL;
  // The range check of r and s, each from 1 to n - 1, happens inside this call.
  return mbedtls_ecdsa_verify(&grp, p_message_hash, p_hash_size, &q.value, &r.value, &s.value) == 0 ? TC_CRYPTO_SUCCESS
                                                                                                    : TC_CRYPTO_FAIL;
}

}  // extern "C"
