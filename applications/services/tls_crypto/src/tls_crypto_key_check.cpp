// The device-key check: a signature over 256 random bytes with the TLS
// device key. The key and the handle are given back on every path, a
// failed signature included, so that a key that fails now and then does
// not leak a key object per poll.
#include "tls_crypto.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"
#include "vuno_hal/random.h"

namespace {

constexpr size_t kCheckMessageSize = 256;
constexpr size_t kCheckSignatureCapacity = 72;  // the largest P-256 DER signature

}  // namespace

extern "C" bool tls_crypto_device_key_check(void) {
  VunoHalCryptoKey *key = nullptr;
  const VunoHalCryptoStatus read =
      vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeEcdsaPriv256,
                                   TLS_CRYPTO_KEY_STORE_ID_BASE + TlsCryptoKeyIdDevice);
  if (read == VunoHalCryptoStatusNotFound) return true;  // a device without the key is not judged
  if (read != VunoHalCryptoStatusOk) return false;
  bool healthy = false;
  VunoHalCryptoEcdsaSign *sign = nullptr;
  if (vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, key) == VunoHalCryptoStatusOk) {
    uint8_t message[kCheckMessageSize];
    vuno_hal_random_fill_buf(message, sizeof message);
    uint8_t signature[kCheckSignatureCapacity];
    size_t length = sizeof signature;
    healthy = vuno_hal_crypto_ecdsa_sign(sign, message, sizeof message, signature, &length) == VunoHalCryptoStatusOk;
    vuno_hal_crypto_ecdsa_sign_deinit(sign);
  }
  vuno_hal_crypto_key_free(key);
  return healthy;
}
