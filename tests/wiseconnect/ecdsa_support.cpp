/*
 * Builds ECDSA requests for the tests and computes the values they are compared with. The public
 * key comes straight from mbedTLS curve arithmetic and the DER from plain byte handling, so
 * neither relies on the engine under test. The request builders copy no key, message or signature:
 * they store pointers into the caller's Bytes, which must outlive the request.
 */
#include "ecdsa_support.h"

#include "mbedtls/ecp.h"

namespace {

// Supplies a fixed pattern (11, 48, 85, ...) for the blinding in mbedtls_ecp_mul. Blinding does
// not affect the product, so predictable bytes are enough here.
int no_random(void *, unsigned char *out, size_t length) {
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(i * 37 + 11);
  return 0;
}

// DER integers are signed and minimal: leading zeros go, and a zero byte is added when the top bit
// is set. A 28-byte value starting 0xBC takes length 29, one starting 0x61 takes 28. The loop
// stops at the last byte, so zero keeps one byte.
void append_integer(Bytes &out, const Bytes &value) {
  size_t skip = 0;
  while (skip + 1 < value.size() && value[skip] == 0) ++skip;
  const bool pad = (value[skip] & 0x80) != 0;
  out.push_back(0x02);
  out.push_back(static_cast<uint8_t>(value.size() - skip + (pad ? 1 : 0)));
  if (pad) out.push_back(0);
  out.insert(out.end(), value.begin() + static_cast<long>(skip), value.end());
}

}  // namespace

size_t scalar_size(uint8_t curve_id) { return curve_id == SL_SI91X_ECC_SECP224R1 ? 28 : 32; }

Bytes public_key_of(uint8_t curve_id, const Bytes &scalar) {
  mbedtls_ecp_group group;
  mbedtls_mpi d;
  mbedtls_ecp_point q;
  mbedtls_ecp_group_init(&group);
  mbedtls_mpi_init(&d);
  mbedtls_ecp_point_init(&q);
  mbedtls_ecp_group_load(&group, curve_id == SL_SI91X_ECC_SECP224R1 ? MBEDTLS_ECP_DP_SECP224R1
                                                                    : MBEDTLS_ECP_DP_SECP256R1);
  mbedtls_mpi_read_binary(&d, scalar.data(), scalar.size());
  mbedtls_ecp_mul(&group, &q, &d, &group.G, no_random, nullptr);
  // One format byte plus X and Y: 57 bytes for P-224, 65 for P-256.
  Bytes point(1 + 2 * scalar_size(curve_id));
  size_t written = 0;
  mbedtls_ecp_point_write_binary(&group, &q, MBEDTLS_ECP_PF_UNCOMPRESSED, &written, point.data(),
                                 point.size());
  mbedtls_ecp_point_free(&q);
  mbedtls_mpi_free(&d);
  mbedtls_ecp_group_free(&group);
  point.resize(written);
  return point;
}

Bytes der_signature(const Bytes &r, const Bytes &s) {
  Bytes body;
  append_integer(body, r);
  append_integer(body, s);
  // The size is taken before the header goes in, so it counts the two integers only. At most that
  // is 2 * (2 + 33) = 70, which fits the one-byte length form.
  body.insert(body.begin(), {0x30, static_cast<uint8_t>(body.size())});
  return body;
}

sl_si91x_ecdsa_config_t sign_request(uint8_t curve_id, uint8_t sha_mode, const Bytes &key,
                                     const Bytes &message, uint8_t capacity) {
  sl_si91x_ecdsa_config_t config{};
  config.ecdsa_operation = SL_SI91X_ECDSA_GENERATE_SIGN;
  config.curve_id = curve_id;
  config.sha_mode = sha_mode;
  config.private_key = key.data();
  config.private_key_length = static_cast<uint8_t>(key.size());
  config.message = message.data();
  config.message_length = static_cast<uint16_t>(message.size());
  // Room for the signature on entry; after a successful signing the same field holds the length
  // written.
  config.signature_length = capacity;
  config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  return config;
}

sl_si91x_ecdsa_config_t verify_request(uint8_t curve_id, uint8_t sha_mode, const Bytes &public_key,
                                       const Bytes &message, const Bytes &signature) {
  sl_si91x_ecdsa_config_t config{};
  config.ecdsa_operation = SL_SI91X_ECDSA_VERIFY_SIGN;
  config.curve_id = curve_id;
  config.sha_mode = sha_mode;
  config.public_key = public_key.data();
  config.public_key_length = static_cast<uint8_t>(public_key.size());
  config.message = message.data();
  config.message_length = static_cast<uint16_t>(message.size());
  config.signature = signature.data();
  config.signature_length = static_cast<uint8_t>(signature.size());
  config.key_config.key_type = SL_SI91X_TRANSPARENT_KEY;
  return config;
}
