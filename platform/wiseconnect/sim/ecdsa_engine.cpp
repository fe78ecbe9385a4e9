// The ECDSA engine on mbedTLS: deterministic signatures (RFC 6979, blinded
// with the network processor's entropy) and verification, in ASN.1 DER.
#include "key_material.h"
#include "mbedtls/ecdsa.h"
#include "mbedtls/md.h"
#include "nwp_core.h"
#include "nwp_link.h"

namespace {

struct Curve {
  mbedtls_ecp_group_id group;
  size_t scalar_size;
};

// Sets `curve` only on success. scalar_size is the length in bytes of the private key and of each
// public coordinate.
bool curve_of(uint8_t curve_id, Curve &curve) {
  switch (curve_id) {
    case SL_SI91X_ECC_SECP224R1: curve = {MBEDTLS_ECP_DP_SECP224R1, 28}; return true;
    case SL_SI91X_ECC_SECP256R1: curve = {MBEDTLS_ECP_DP_SECP256R1, 32}; return true;
    default: return false;
  }
}

mbedtls_md_type_t hash_of(uint8_t sha_mode) {
  switch (sha_mode) {
    case SL_SI91X_ECDSA_SHA_256: return MBEDTLS_MD_SHA256;
    case SL_SI91X_ECDSA_SHA_384: return MBEDTLS_MD_SHA384;
    case SL_SI91X_ECDSA_SHA_512: return MBEDTLS_MD_SHA512;
    default: return MBEDTLS_MD_NONE;
  }
}

// An ECDSA context on one curve, freed when it goes.
class EcdsaContext {
 public:
  EcdsaContext() { mbedtls_ecdsa_init(&ctx_); }
  ~EcdsaContext() { mbedtls_ecdsa_free(&ctx_); }
  // A copy would share the mbedTLS allocations with the first object, and both destructors would
  // free them.
  EcdsaContext(const EcdsaContext &) = delete;
  EcdsaContext &operator=(const EcdsaContext &) = delete;
  mbedtls_ecdsa_context *get() { return &ctx_; }

 private:
  mbedtls_ecdsa_context ctx_;
};

// config.signature_length comes in as the capacity of `output` and goes out as the size of the DER
// signature. That size varies between signatures, up to 72 bytes on P-256, so the caller must read
// it back; it fits the uint8_t.
sl_status_t sign(sl_si91x_ecdsa_config_t &config, const Curve &curve, mbedtls_md_type_t md,
                 const uint8_t *hash, size_t hash_size, uint8_t *output) {
  const bool wrapped = config.key_config.key_type == SL_SI91X_WRAPPED_KEY;
  // A wrapped key has one fixed size on either curve; any other key must be exactly as long as the
  // scalar.
  const size_t expected = wrapped ? SL_SI91X_WRAPPED_KEY_SIZE : curve.scalar_size;
  if (config.private_key_length != expected) return SL_STATUS_INVALID_PARAMETER;
  PlainKey scalar;
  const sl_status_t status =
      nwp_plain_key(config.key_config.key_type, config.key_config.wrap_iv_mode,
                    config.key_config.wrap_iv, config.private_key, expected, scalar);
  if (status != SL_STATUS_OK) return status;

  EcdsaContext ecdsa;
  mbedtls_ecdsa_context *ctx = ecdsa.get();
  // The group must be loaded before the scalar is checked below, because its valid range depends
  // on the curve's order.
  if (mbedtls_ecp_group_load(&ctx->grp, curve.group) != 0) return SL_STATUS_FAIL;
  // A wrapped key of a smaller curve carries its scalar in the leading bytes.
  if (mbedtls_mpi_read_binary(&ctx->d, scalar.data(), curve.scalar_size) != 0 ||
      mbedtls_ecp_check_privkey(&ctx->grp, &ctx->d) != 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  uint8_t signature[MBEDTLS_ECDSA_MAX_LEN];
  size_t signature_size = 0;
  if (mbedtls_ecdsa_write_signature(ctx, md, hash, hash_size, signature, &signature_size,
                                    nwp_mbedtls_random, nullptr) != 0) {
    return SL_STATUS_FAIL;
  }
  // Tested before the copy, so when the buffer is too short both `output` and signature_length
  // stay as they were.
  if (signature_size > config.signature_length) return SL_STATUS_WOULD_OVERFLOW;
  for (size_t i = 0; i < signature_size; ++i) output[i] = signature[i];
  config.signature_length = static_cast<uint8_t>(signature_size);
  return SL_STATUS_OK;
}

// A completed check returns SL_STATUS_OK whichever way it goes; the verdict is in `result`, 1 for
// a match and 0 otherwise, malformed DER included. With any other status `result` is not written.
sl_status_t verify(const sl_si91x_ecdsa_config_t &config, const Curve &curve, const uint8_t *hash,
                   size_t hash_size, uint8_t *result) {
  // Only the uncompressed form is taken, 0x04 followed by x and y: 57 bytes on P-224, 65 on P-256.
  if (config.public_key_length != 1 + 2 * curve.scalar_size || config.public_key[0] != 0x04) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  EcdsaContext ecdsa;
  mbedtls_ecdsa_context *ctx = ecdsa.get();
  if (mbedtls_ecp_group_load(&ctx->grp, curve.group) != 0) return SL_STATUS_FAIL;
  if (mbedtls_ecp_point_read_binary(&ctx->grp, &ctx->Q, config.public_key,
                                    config.public_key_length) != 0 ||
      mbedtls_ecp_check_pubkey(&ctx->grp, &ctx->Q) != 0) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  const int ret = mbedtls_ecdsa_read_signature(ctx, hash, hash_size, config.signature,
                                               config.signature_length);
  *result = ret == 0 ? 1 : 0;
  return SL_STATUS_OK;
}

}  // namespace

// `output` receives the DER signature when signing but a single verdict byte when verifying.
sl_status_t nwp_ecdsa(sl_si91x_ecdsa_config_t &config, uint8_t *output) {
  Curve curve;
  const mbedtls_md_type_t md = hash_of(config.sha_mode);
  // Refusing MBEDTLS_MD_NONE here matters because the lookup below would return null for it.
  if (!curve_of(config.curve_id, curve) || md == MBEDTLS_MD_NONE) {
    return SL_STATUS_INVALID_PARAMETER;
  }
  const mbedtls_md_info_t *info = mbedtls_md_info_from_type(md);
  uint8_t hash[MBEDTLS_MD_MAX_SIZE];
  if (mbedtls_md(info, config.message, config.message_length, hash) != 0) return SL_STATUS_FAIL;
  // The digest may be longer than the curve's order: ECDSA uses its leftmost bits, so SHA-512
  // works with P-256.
  const size_t hash_size = mbedtls_md_get_size(info);
  switch (config.ecdsa_operation) {
    case SL_SI91X_ECDSA_GENERATE_SIGN: return sign(config, curve, md, hash, hash_size, output);
    case SL_SI91X_ECDSA_VERIFY_SIGN: return verify(config, curve, hash, hash_size, output);
    default: return SL_STATUS_INVALID_PARAMETER;
  }
}
