/*
 * Turns the options, a PKI and random keys into an ordered list of typed records, and runs the
 * whole job up to the flash image. provision_device checks the AES constants before it makes
 * anything and writes the image last, so an earlier failure leaves the image untouched.
 * build_factory_records derives the SPAKE2+ verifier, then appends the records in the order they
 * will have in flash. Numbers are stored little-endian and texts with a terminating zero. A
 * failing step returns false with its message in error, and the callers pass both on.
 */
#include "provisioning/factory_records.h"

#include <cstring>

#include "factory_aes.h"
#include "mbedtls/aes.h"
#include "mbedtls/bignum.h"
#include "mbedtls/ecp.h"
#include "mbedtls/md.h"
#include "mbedtls/pkcs5.h"
#include "vuno_hal/crypto.h"

namespace provisioning {
namespace {

// Lowest byte first: 0x8000 in 2 bytes becomes 00 80, and 3840 (0x0F00) becomes 00 0F. The size
// must be at most 8, as a shift by 64 bits or more is undefined.
void put_le(Bytes *out, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes le(uint64_t value, size_t size) {
  Bytes out;
  put_le(&out, value, size);
  return out;
}

// A text record holds its terminating zero.
Bytes text(const std::string &value) {
  Bytes out(value.begin(), value.end());
  out.push_back(0);
  return out;
}

}  // namespace

bool spake2p_verifier(uint32_t passcode, const Bytes &salt, uint32_t iterations, Bytes *verifier,
                      std::string *error) {
  // Matter hashes the passcode as a 4-byte little-endian number, not as its digits: 20202021
  // (0x01344225) becomes 25 42 34 01.
  const Bytes password = le(passcode, 4);
  // Room for two 40-byte halves, one for each of w0 and w1. The 8 bytes beyond the 32 of a P-256
  // scalar make the bias of the later reduction negligible.
  uint8_t ws[80];
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  // The final 1 asks for an HMAC context, without which the PBKDF2 call cannot work.
  bool ok = mbedtls_md_setup(&md, mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), 1) == 0 &&
            mbedtls_pkcs5_pbkdf2_hmac(&md, password.data(), password.size(), salt.data(), salt.size(), iterations,
                                      sizeof ws, ws) == 0;
  mbedtls_md_free(&md);

  mbedtls_ecp_group group;
  mbedtls_mpi w0, w1;
  mbedtls_ecp_point l;
  // Everything is initialised before the first step that can fail, so the frees below are valid
  // however far the chain gets.
  mbedtls_ecp_group_init(&group);
  mbedtls_mpi_init(&w0);
  mbedtls_mpi_init(&w1);
  mbedtls_ecp_point_init(&l);
  // 32 bytes of w0 plus 65 of L. Sized up front because the writes below go through raw pointers;
  // after a failure it still holds 97 bytes, which must not be used.
  verifier->assign(97, 0);
  size_t written = 0;
  // A failed PBKDF2 skips the whole chain. Each half is read big-endian and reduced modulo the
  // group order N; then L = w1·G is computed. Only w0 and L are stored, so the verifier does not
  // contain w1 itself.
  ok = ok && mbedtls_ecp_group_load(&group, MBEDTLS_ECP_DP_SECP256R1) == 0 &&
       mbedtls_mpi_read_binary(&w0, ws, 40) == 0 && mbedtls_mpi_mod_mpi(&w0, &w0, &group.N) == 0 &&
       mbedtls_mpi_read_binary(&w1, ws + 40, 40) == 0 && mbedtls_mpi_mod_mpi(&w1, &w1, &group.N) == 0 &&
       mbedtls_ecp_mul(&group, &l, &w1, &group.G, nullptr, nullptr) == 0 &&
       mbedtls_mpi_write_binary(&w0, verifier->data(), 32) == 0 &&
       mbedtls_ecp_point_write_binary(&group, &l, MBEDTLS_ECP_PF_UNCOMPRESSED, &written, verifier->data() + 32, 65) ==
           0 &&
       written == 65;
  mbedtls_ecp_point_free(&l);
  mbedtls_mpi_free(&w1);
  mbedtls_mpi_free(&w0);
  mbedtls_ecp_group_free(&group);
  // Both w0 and w1 can be derived from ws, hence the clearing after use.
  std::memset(ws, 0, sizeof ws);
  if (!ok) *error = "cannot compute the SPAKE2+ verifier";
  return ok;
}

bool check_aes_constants(std::string *error) {
  for (const factory_aes::CheckKey &check : factory_aes::kCheckKeys) {
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    uint8_t output[factory_aes::kBlockSize];
    const bool ok = mbedtls_aes_setkey_enc(&aes, check.key, 256) == 0 &&
                    mbedtls_aes_crypt_ecb(&aes, MBEDTLS_AES_ENCRYPT, factory_aes::kInput, output) == 0;
    // Freed before the result is judged, so the early return below leaks nothing. There, ok is
    // tested first because output may be unset when a call failed.
    mbedtls_aes_free(&aes);
    if (!ok || std::memcmp(output, check.ciphertext, sizeof output) != 0) {
      *error = "AES check key " + std::to_string(check.id) + " does not make its expected ciphertext";
      return false;
    }
  }
  return true;
}

bool build_factory_records(const FactoryOptions &options, const FactoryPki &pki, const Bytes own_aes_keys[2],
                           const Bytes &spake2p_salt, std::vector<FactoryRecord> *records, std::string *error) {
  Bytes verifier;
  // Computed before *records is touched, so a failure here leaves the caller's list as it was.
  if (!spake2p_verifier(options.setup_passcode, spake2p_salt, options.spake2p_iterations, &verifier, error)) {
    return false;
  }
  std::vector<FactoryRecord> &r = *records;
  r.clear();
  for (const factory_aes::CheckKey &check : factory_aes::kCheckKeys) {
    r.push_back({VunoHalCryptoKeyTypeAes256, check.id, Bytes(check.key, check.key + sizeof check.key)});
  }
  // The caller's array order decides the ids: element 0 becomes key 5, element 1 key 6.
  r.push_back({VunoHalCryptoKeyTypeAes256, 5, own_aes_keys[0]});
  r.push_back({VunoHalCryptoKeyTypeAes256, 6, own_aes_keys[1]});
  // Service identities 0 to 2: keys and certificates of the same id.
  for (uint32_t id = 0; id < 3; ++id) {
    r.push_back({VunoHalCryptoKeyTypeEcdsaPriv256, id, pki.service_keys[id].private_key});
  }
  // The device's TLS identity (id 17) and its chain (intermediate 16).
  r.push_back({VunoHalCryptoKeyTypeEcdsaPriv256, 17, pki.device_key.private_key});
  r.push_back({VunoHalCryptoKeyTypeEcdsaPub256, 17, pki.device_key.public_key});
  r.push_back({VunoHalCryptoKeyTypeCsrDerEcdsa256, 17, pki.device_csr});
  for (uint32_t id = 0; id < 3; ++id) r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, id, pki.service_certificates[id]});
  // The intermediate is stored under ids 3 and 16, and the root under 4 and 23. A change to either
  // certificate has to reach both of its records.
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 3, pki.intermediate_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 4, pki.root_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 16, pki.intermediate_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 17, pki.device_certificate});
  // The Matter attestation chain as certificates, and the TLS trust anchor.
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 20, pki.paa_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 21, pki.pai_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 22, pki.dac_certificate});
  r.push_back({VunoHalCryptoKeyTypeCrtDerEcdsa256, 23, pki.root_certificate});
  // Matter attestation: DAC key, DAC, PAI.
  r.push_back({VunoHalCryptoKeyTypeMatterAttestation, 0, pki.dac_key.private_key});
  r.push_back({VunoHalCryptoKeyTypeMatterAttestation, 1, pki.dac_certificate});
  r.push_back({VunoHalCryptoKeyTypeMatterAttestation, 2, pki.pai_certificate});
  // Matter commissioning.
  r.push_back({VunoHalCryptoKeyTypeMatterSetup, 0, spake2p_salt});
  // Matches only the salt in record 0, the iteration count in record 2 and the passcode in record
  // 4. Changing one of them without recomputing the verifier would make commissioning fail.
  r.push_back({VunoHalCryptoKeyTypeMatterSetup, 1, verifier});
  r.push_back({VunoHalCryptoKeyTypeMatterSetup, 2, le(options.spake2p_iterations, 4)});
  r.push_back({VunoHalCryptoKeyTypeMatterSetup, 3, le(options.discriminator, 2)});
  r.push_back({VunoHalCryptoKeyTypeMatterSetup, 4, le(options.setup_passcode, 4)});
  // Matter device information.
  Bytes date = le(options.manufacturing_year, 2);
  // Year in two bytes, then month and day: 1 January 2026 becomes EA 07 01 01.
  date.push_back(options.manufacturing_month);
  date.push_back(options.manufacturing_day);
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 0, le(options.vendor_id, 2)});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 1, le(options.product_id, 2)});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 2, text("Vuno")});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 3, text("Vuno Light")});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 4, text("VL-917-01")});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 5, text("https://vuno.example/light")});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 6, text("Vuno Light")});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 7, text(options.serial_number)});
  r.push_back({VunoHalCryptoKeyTypeMatterDeviceInfo, 8, date});
  return true;
}

bool provision_device(const FactoryOptions &options, const std::string &workdir, const std::string &image_path,
                      std::string *error) {
  if (!check_aes_constants(error)) return false;
  FactoryPki pki;
  if (!make_factory_pki(workdir, options.serial_number, options.vendor_id, options.product_id, &pki, error)) {
    return false;
  }
  Bytes own_aes_keys[2];
  Bytes salt;
  // Three separate draws of 32 bytes, so the two AES-256 keys and the salt are independent; the
  // first failure skips the rest.
  if (!random_bytes(workdir, 32, &own_aes_keys[0], error) || !random_bytes(workdir, 32, &own_aes_keys[1], error) ||
      !random_bytes(workdir, 32, &salt, error)) {
    return false;
  }
  std::vector<FactoryRecord> records;
  if (!build_factory_records(options, pki, own_aes_keys, salt, &records, error)) return false;
  Bytes main_partition;
  if (!encode_main_partition(records, &main_partition, error)) return false;
  return write_key_store_image(image_path, main_partition, error);
}

}  // namespace provisioning
