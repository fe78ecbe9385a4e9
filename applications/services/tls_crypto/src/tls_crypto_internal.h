// Between the TLS crypto service's loop and its request handlers.
#pragma once

#include "intercom.h"
#include "tls_crypto.h"
#include "vuno/event_loop.h"
#include "vuno/mutex.h"

// Custom event of the service's loop: a request waits in `request`.
#define TLS_CRYPTO_EVENT_REQUEST 1u

typedef struct {
  VunoEventLoop *event_loop;
  IntercomChannel *intercom_ch;
  // Written by the receive thread while `request_pending` is false, read by
  // the service thread once it is true; `request_lock` guards both.
  TlsCryptoRequest request;
  TlsCryptoResponse response;
  VunoMutex *request_lock;
  bool request_pending;
  // The service thread's own copy of the request it is serving, so that the
  // next request can arrive meanwhile.
  TlsCryptoRequest serving;
} TlsCrypto;

typedef TlsCryptoStatus (*TlsCryptoRequestHandler)(const TlsCryptoRequest *request, TlsCryptoResponse *response);

typedef struct {
  TlsCryptoRequestHandler handler;
  const char *name;  // for the log
} TlsCryptoRequestHandlerRow;

// Indexed by TlsCryptoRequestType.
extern const TlsCryptoRequestHandlerRow tls_crypto_request_handlers[TlsCryptoRequestTypeMax];

// Serves one request: the handler of its type fills the response.
// Service thread only.
void tls_crypto_handle_request(TlsCrypto *tls, const TlsCryptoRequest *request);
