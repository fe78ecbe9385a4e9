// The TLS crypto service's two requests: a certificate of the key store, a
// signature with a private key of the key store.
#include <string.h>

#include "tls_crypto_internal.h"
#include "vuno/log.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace {

constexpr const char *kTag = "TlsCrypto";

uint32_t key_store_id(TlsCryptoKeyId key_id) { return TLS_CRYPTO_KEY_STORE_ID_BASE + key_id; }

TlsCryptoStatus get_certificate(const TlsCryptoRequest *request, TlsCryptoResponse *response) {
  VunoHalCryptoKey *certificate = nullptr;
  if (vuno_hal_crypto_storage_read(&certificate, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeCrtDerEcdsa256,
                                   key_store_id(request->key_id)) != VunoHalCryptoStatusOk) {
    return TlsCryptoStatusErrorInternal;
  }
  TlsCryptoStatus status = TlsCryptoStatusErrorInternal;
  // A stored certificate may be up to 996 bytes; the field holds 800.
  if (certificate->length <= TLS_CRYPTO_CERTIFICATE_MAX) {
    memcpy(response->certificate.bytes, certificate->data, certificate->length);
    response->certificate.length = certificate->length;
    status = TlsCryptoStatusOk;
  } else {
    VUNO_LOG_W(kTag, "Certificate of %u bytes does not fit the response", static_cast<unsigned>(certificate->length));
  }
  vuno_hal_crypto_key_free(certificate);
  return status;
}

TlsCryptoStatus sign_message(const TlsCryptoRequest *request, TlsCryptoResponse *response) {
  // The whole 32-bit length is checked before it is narrowed to the
  // engine's 16 bits, so that 0x10005 is not taken for 5.
  if (request->message.length > TLS_CRYPTO_MESSAGE_MAX) {
    VUNO_LOG_W(kTag, "Message of %lu bytes is too long", static_cast<unsigned long>(request->message.length));
    return TlsCryptoStatusErrorInternal;
  }
  VunoHalCryptoKey *key = nullptr;
  if (vuno_hal_crypto_storage_read(&key, VunoHalCryptoPartitionMain, VunoHalCryptoKeyTypeEcdsaPriv256,
                                   key_store_id(request->key_id)) != VunoHalCryptoStatusOk) {
    return TlsCryptoStatusErrorInternal;
  }
  if (!vuno_hal_crypto_key_is_wrapped(key)) VUNO_LOG_W(kTag, "Using unwrapped private key");
  TlsCryptoStatus status = TlsCryptoStatusErrorInternal;
  VunoHalCryptoEcdsaSign *sign = nullptr;
  if (vuno_hal_crypto_ecdsa_sign_init(&sign, VunoHalCryptoEcdsaModeSha256, key) == VunoHalCryptoStatusOk) {
    size_t length = TLS_CRYPTO_SIGNATURE_MAX;
    if (vuno_hal_crypto_ecdsa_sign(sign, request->message.bytes, static_cast<uint16_t>(request->message.length),
                                   response->signature.bytes, &length) == VunoHalCryptoStatusOk) {
      response->signature.length = static_cast<uint32_t>(length);
      status = TlsCryptoStatusOk;
    }
    vuno_hal_crypto_ecdsa_sign_deinit(sign);
  }
  vuno_hal_crypto_key_free(key);
  return status;
}

}  // namespace

const TlsCryptoRequestHandlerRow tls_crypto_request_handlers[TlsCryptoRequestTypeMax] = {
    {get_certificate, "GetCertificate"},
    {sign_message, "SignMessage"},
};
