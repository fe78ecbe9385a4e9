// The TLS crypto service: the host sets up TLS connections whose device
// identity stays on this chip. It asks on channel 7 for a certificate of
// the key store, or for a signature over a message made with a private key
// of the key store; the keys never leave the device.
//
// The service runs as "TlsCryptoSrv" with its own event loop. It holds one
// request at a time: the host keeps at most one request outstanding.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TLS_CRYPTO_MESSAGE_MAX 800u
#define TLS_CRYPTO_CERTIFICATE_MAX 800u
#define TLS_CRYPTO_SIGNATURE_MAX 80u
// Key-store ids: 16 + the request's key id.
#define TLS_CRYPTO_KEY_STORE_ID_BASE 16u

typedef enum {
  TlsCryptoRequestTypeGetCertificate = 0,
  TlsCryptoRequestTypeSignMessage = 1,
  TlsCryptoRequestTypeMax = 2,
} TlsCryptoRequestTypeValue;
typedef uint8_t TlsCryptoRequestType;

typedef enum {
  TlsCryptoKeyIdIntermediate = 0,
  TlsCryptoKeyIdDevice = 1,
  TlsCryptoKeyIdMax = 2,
} TlsCryptoKeyIdValue;
typedef uint8_t TlsCryptoKeyId;

typedef enum {
  TlsCryptoStatusOk = 0,
  TlsCryptoStatusErrorTimeout = 1,  // never produced by the device
  TlsCryptoStatusErrorInternal = 2,
  TlsCryptoStatusMax = 3,
} TlsCryptoStatusValue;
typedef uint8_t TlsCryptoStatus;

// Host to device, 812 bytes, little-endian.
typedef struct {
  TlsCryptoRequestType type;
  uint8_t padding0;
  uint16_t id;  // echoed in the response
  TlsCryptoKeyId key_id;
  uint8_t padding1[3];
  struct {
    uint8_t bytes[TLS_CRYPTO_MESSAGE_MAX];
    uint32_t length;  // at most 800
  } message;  // SignMessage only
} TlsCryptoRequest;

// Device to host, 808 bytes. On a failure only type, status and id mean
// anything.
typedef struct {
  TlsCryptoRequestType type;
  TlsCryptoStatus status;
  uint16_t id;
  union {
    struct {
      uint8_t bytes[TLS_CRYPTO_CERTIFICATE_MAX];  // DER
      uint32_t length;
    } certificate;
    struct {
      uint8_t bytes[TLS_CRYPTO_SIGNATURE_MAX];  // ASN.1 DER ECDSA signature
      uint32_t length;
    } signature;
  };
} TlsCryptoResponse;

// The service body for the service table; never returns. NOT
// interrupt-safe.
int32_t tls_crypto_srv(void *arg);

// The supervisor's health check: can the TLS device key (ECDSA P-256,
// key-store id 17 of Main) still sign? A device without that key passes.
// Thread-safe; NOT interrupt-safe (it blocks on the network processor).
bool tls_crypto_device_key_check(void);

#ifdef __cplusplus
}
#endif
