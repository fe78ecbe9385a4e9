// Public-key derivation and certificate requests through PSA and mbedTLS,
// and the mbedTLS platform: heap, lock and entropy.
//
// mbedTLS's PSA core keeps global key slots without a lock of its own, so
// every PSA sequence here runs under the layer's mbedTLS lock, which the
// NWP's engines take as well.
#include <string.h>

#include "crypto_internal.h"
#include "mbedtls/entropy.h"
#include "mbedtls/pk.h"
#include "mbedtls/platform.h"
#include "mbedtls/x509_csr.h"
#include "psa/crypto.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/mutex.h"
#include "vuno/status.h"

using vuno_hal_crypto::kTag;

namespace {

// Work space for the DER request; the finished request must still fit a key object's data array.
constexpr size_t kCsrBufferSize = 2048;

// Null until sl_mbedtls_init runs. Until then the lock and unlock functions do nothing, so the
// init must come before tasks share PSA and must not run while a caller believes it holds the
// lock.
VunoMutex *mbedtls_mutex = nullptr;

// Holds the mbedTLS lock for its lifetime.
class MbedtlsLock {
 public:
  // Tying the lock to a scope releases it on every way out of the block; copying is deleted
  // because a copy would release it a second time.
  MbedtlsLock() { vuno_hal_crypto_mbedtls_lock(); }
  ~MbedtlsLock() { vuno_hal_crypto_mbedtls_unlock(); }
  MbedtlsLock(const MbedtlsLock &) = delete;
  MbedtlsLock &operator=(const MbedtlsLock &) = delete;
};

// A null result would look like an allocation failure to mbedTLS, so an empty request gets a real
// one-byte block, which memmgr_free takes back like the others.
void *heap_calloc(size_t count, size_t size) {
  // mbedTLS may ask for nothing; the heap refuses zero-size requests.
  if (count == 0 || size == 0) return memmgr_malloc(1);
  return memmgr_calloc(count, size);
}

void lock_hook() { vuno_hal_crypto_mbedtls_lock(); }
void unlock_hook() { vuno_hal_crypto_mbedtls_unlock(); }

// psa_crypto_init may be called again after it has succeeded, so each operation calls it first and
// no separate start-up step is needed. Call this with the mbedTLS lock held.
bool psa_init_logged() {
  const psa_status_t status = psa_crypto_init();
  if (status != PSA_SUCCESS) {
    VUNO_LOG_E(kTag, "PSA crypto library initialization failed with error: %ld", static_cast<long>(status));
    return false;
  }
  VUNO_LOG_D(kTag, "PSA crypto library initialization Success");
  return true;
}

// Puts the key into a PSA slot and yields its id. Each successful import has to be paired with a
// destroy, or the slot stays occupied.
bool import_logged(const psa_key_attributes_t &attributes, const VunoHalCryptoKey *key, psa_key_id_t *id) {
  const psa_status_t status = psa_import_key(&attributes, key->data, key->length, id);
  if (status != PSA_SUCCESS) {
    VUNO_LOG_E(kTag, "Import Key failed with error: status %ld", static_cast<long>(status));
    return false;
  }
  VUNO_LOG_D(kTag, "Import Key success");
  return true;
}

bool destroy_logged(psa_key_id_t id) {
  const psa_status_t status = psa_destroy_key(id);
  if (status != PSA_SUCCESS) {
    VUNO_LOG_E(kTag, "Destroy Key failed with error : %ld", static_cast<long>(status));
    return false;
  }
  VUNO_LOG_D(kTag, "Destroy Key Success");
  return true;
}

// Describes a private key on a SECP R1 curve; `bits` selects the curve, 224 or 256, and must agree
// with the imported data. The volatile lifetime keeps the key in RAM and out of PSA's persistent
// storage.
psa_key_attributes_t pair_attributes(size_t bits, psa_key_usage_t usage) {
  psa_key_attributes_t attributes = psa_key_attributes_init();
  psa_set_key_type(&attributes, PSA_KEY_TYPE_ECC_KEY_PAIR(PSA_ECC_FAMILY_SECP_R1));
  psa_set_key_bits(&attributes, bits);
  psa_set_key_lifetime(&attributes, PSA_KEY_LIFETIME_VOLATILE);
  psa_set_key_usage_flags(&attributes, usage);
  psa_set_key_algorithm(&attributes, PSA_ALG_ECDSA(PSA_ALG_SHA_256));
  return attributes;
}

}  // namespace

extern "C" {

// Creates the mutex before the hooks that use it are registered. The heap functions have to be set
// before mbedTLS allocates anything, so that a block is freed by the heap it came from.
void sl_mbedtls_init(void) {
  mbedtls_mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
  mbedtls_platform_set_calloc_free(heap_calloc, memmgr_free);
  vuno_check(sl_si91x_crypto_set_mbedtls_lock(lock_hook, unlock_hook) == SL_STATUS_OK);
}

void vuno_hal_crypto_mbedtls_lock(void) {
  if (mbedtls_mutex != nullptr) vuno_check(vuno_mutex_acquire(mbedtls_mutex, VunoWaitForever) == VunoStatusOk);
}

void vuno_hal_crypto_mbedtls_unlock(void) {
  if (mbedtls_mutex != nullptr) vuno_check(vuno_mutex_release(mbedtls_mutex) == VunoStatusOk);
}

// mbedTLS's entropy source: the NWP's TRNG (it takes no lock, so it may run
// inside a locked PSA call).
int mbedtls_hardware_poll(void *data, unsigned char *output, size_t len, size_t *olen) {
  (void)data;
  // The generator serves at most VUNO_HAL_CRYPTO_RANDOM_MAX bytes per call, so longer requests are
  // split: twice that maximum plus 5 takes two full chunks and one of 5. If a chunk fails, *olen
  // is 0, so bytes already written are not counted as entropy.
  size_t done = 0;
  while (done < len) {
    const size_t chunk = len - done < VUNO_HAL_CRYPTO_RANDOM_MAX ? len - done : VUNO_HAL_CRYPTO_RANDOM_MAX;
    if (vuno_hal_crypto_gen_random_buf(output + done, chunk) != VunoHalCryptoStatusOk) {
      *olen = 0;
      return MBEDTLS_ERR_ENTROPY_SOURCE_FAILED;
    }
    done += chunk;
  }
  *olen = len;
  return 0;
}

// Imports the private key into PSA for a moment, exports its public half and destroys the import
// again. On success the caller owns the new key object; otherwise *pub_key_out is not touched.
VunoHalCryptoStatus vuno_hal_crypto_gen_asymmetric_pub_key(const VunoHalCryptoKey *priv_key,
                                                           VunoHalCryptoKey **pub_key_out) {
  vuno_check(priv_key != nullptr);
  vuno_check(pub_key_out != nullptr);
  const bool p224 = priv_key->type == VunoHalCryptoKeyTypeEcdsaPriv224;
  // PSA would take a wrapped key's bytes for the private number itself, so such keys are turned
  // away.
  if ((!p224 && priv_key->type != VunoHalCryptoKeyTypeEcdsaPriv256) || vuno_hal_crypto_key_is_wrapped(priv_key)) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  auto *pub = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  pub->type = p224 ? VunoHalCryptoKeyTypeEcdsaPub224 : VunoHalCryptoKeyTypeEcdsaPub256;
  // The size of the uncompressed point for each curve, which serves as the export's capacity and
  // is compared with the written length afterwards.
  pub->length = p224 ? 57 : 65;
  pub->flags = VunoHalCryptoKeyFlagNone;

  // Starts as an error, so a failed PSA init or import needs no assignment of its own.
  VunoHalCryptoStatus result = VunoHalCryptoStatusDriverError;
  {
    MbedtlsLock lock;
    psa_key_id_t id = 0;
    const psa_key_attributes_t attributes =
        pair_attributes(p224 ? 224 : 256, PSA_KEY_USAGE_SIGN_MESSAGE | PSA_KEY_USAGE_VERIFY_MESSAGE);
    if (psa_init_logged() && import_logged(attributes, priv_key, &id)) {
      size_t written = 0;
      const psa_status_t status = psa_export_public_key(id, pub->data, pub->length, &written);
      if (status != PSA_SUCCESS) {
        VUNO_LOG_E(kTag, "Exporting a Public Key from Private key Failed with error: %ld",
                   static_cast<long>(status));
      } else {
        VUNO_LOG_D(kTag, "Export Public Key from Private Key Success");
        vuno_check(written == pub->length);
        result = VunoHalCryptoStatusOk;
      }
      // Runs whether or not the export worked. A failed destroy turns a good export into an error,
      // and the public key is then discarded below.
      if (!destroy_logged(id)) result = VunoHalCryptoStatusDriverError;
    }
  }
  if (result != VunoHalCryptoStatusOk) {
    vuno_hal_crypto_key_free(pub);
    return result;
  }
  *pub_key_out = pub;
  return VunoHalCryptoStatusOk;
}

// Writes a certificate request signed with the given P-256 key and returns its DER bytes as a key
// object that the caller owns. On failure *csr_der_key_out is not written. The subject must be in
// the string form that mbedTLS parses, such as "CN=device".
VunoHalCryptoStatus vuno_hal_crypto_gen_csr_der_ecdsa256(const VunoHalCryptoKey *priv_key,
                                                         VunoHalCryptoKey **csr_der_key_out,
                                                         const char *subject_name) {
  vuno_check(priv_key != nullptr);
  vuno_check(csr_der_key_out != nullptr);
  vuno_check(subject_name != nullptr);
  if (priv_key->type != VunoHalCryptoKeyTypeEcdsaPriv256 || vuno_hal_crypto_key_is_wrapped(priv_key)) {
    return VunoHalCryptoStatusInvalidParameter;
  }
  auto *buffer = static_cast<uint8_t *>(memmgr_malloc(kCsrBufferSize));
  mbedtls_x509write_csr writer;
  mbedtls_pk_context pk;
  VunoHalCryptoStatus result = VunoHalCryptoStatusDriverError;
  {
    MbedtlsLock lock;
    // Both contexts are initialised before the first possible break, because the cleanup after the
    // loop frees them on each path.
    mbedtls_x509write_csr_init(&writer);
    mbedtls_pk_init(&pk);
    psa_key_id_t id = 0;
    bool imported = false;
    // The body runs once; the loop exists so that a break at any step leads to the shared cleanup.
    do {
      if (!psa_init_logged()) break;
      // Signing the request works on its finished hash, so the key needs the hash usage as well as
      // the message one.
      const psa_key_attributes_t attributes =
          pair_attributes(256, PSA_KEY_USAGE_SIGN_HASH | PSA_KEY_USAGE_VERIFY_HASH | PSA_KEY_USAGE_SIGN_MESSAGE |
                                   PSA_KEY_USAGE_VERIFY_MESSAGE);
      if (!import_logged(attributes, priv_key, &id)) break;
      imported = true;
      int ret = mbedtls_x509write_csr_set_subject_name(&writer, subject_name);
      if (ret != 0) {
        VUNO_LOG_E(kTag, "Failed to set subject name for CSR: %d", ret);
        break;
      }
      VUNO_LOG_D(kTag, "Subject name set for CSR: %s", subject_name);
      mbedtls_x509write_csr_set_md_alg(&writer, MBEDTLS_MD_SHA256);
      // The context refers to the key by its PSA id and does not take it over, so the id must stay
      // valid until the request has been written.
      ret = mbedtls_pk_setup_opaque(&pk, id);
      if (ret != 0) {
        VUNO_LOG_E(kTag, "Failed to setup key context for CSR: %d", ret);
        break;
      }
      VUNO_LOG_D(kTag, "Key context setup for CSR");
      mbedtls_x509write_csr_set_key(&writer, &pk);
      ret = mbedtls_x509write_csr_der(&writer, buffer, kCsrBufferSize, nullptr, nullptr);
      // A negative value is an mbedTLS error; otherwise it is the length of the DER data.
      if (ret < 0) {
        VUNO_LOG_E(kTag, "Failed to generate CSR DER: %d", ret);
        break;
      }
      VUNO_LOG_D(kTag, "CSR DER generated successfully");
      const size_t der_length = static_cast<size_t>(ret);
      if (der_length > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
        result = VunoHalCryptoStatusInvalidParameter;
        break;
      }
      auto *csr = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
      csr->type = VunoHalCryptoKeyTypeCsrDerEcdsa256;
      csr->flags = VunoHalCryptoKeyFlagNone;
      csr->length = static_cast<uint16_t>(der_length);
      // mbedTLS writes the DER data at the end of the buffer: a request of 300 bytes starts at
      // 2048 - 300 = 1748.
      memcpy(csr->data, buffer + kCsrBufferSize - der_length, der_length);
      *csr_der_key_out = csr;
      result = VunoHalCryptoStatusOk;
    } while (false);
    // Taken down in reverse order of use: the writer points to pk, and pk refers to the PSA key.
    // Freeing an opaque pk leaves that key in its slot, so it is destroyed separately, provided
    // the import succeeded.
    mbedtls_x509write_csr_free(&writer);
    mbedtls_pk_free(&pk);
    if (imported) psa_destroy_key(id);
  }
  memmgr_free(buffer);
  return result;
}

}  // extern "C"
