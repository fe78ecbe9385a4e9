// The TLS crypto service: its loop, the receive callback and the serving of
// one request.
//
// The receive thread and the service thread share one request buffer. The
// receive thread fills it only while no request is pending there; the
// service thread copies the pending request out and frees the buffer before
// serving it, so the buffer never changes under a handler and the next
// request can arrive while one is being served. Both steps hold the request
// lock for one copy of 812 bytes, so the receive thread (and with it every
// channel) never waits for a signature. A request that finds the buffer
// still pending (the host sent two before the first was taken) is dropped
// with a warning.
#include <string.h>

#include "tls_crypto_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/status.h"

static_assert(sizeof(TlsCryptoRequest) == 812, "a TLS crypto request is 812 bytes");
static_assert(sizeof(TlsCryptoResponse) == 808, "a TLS crypto response is 808 bytes");
static_assert(offsetof(TlsCryptoRequest, key_id) == 4 && offsetof(TlsCryptoRequest, message) == 8,
              "request layout");
static_assert(offsetof(TlsCryptoResponse, certificate.length) == 804 &&
                  offsetof(TlsCryptoResponse, signature.length) == 84,
              "response layout");

namespace {

constexpr const char *kTag = "TlsCrypto";

void lock(TlsCrypto *tls) { vuno_check(vuno_mutex_acquire(tls->request_lock, VunoWaitForever) == VunoStatusOk); }
void unlock(TlsCrypto *tls) { vuno_check(vuno_mutex_release(tls->request_lock) == VunoStatusOk); }

// Receive thread.
void receive(const uint8_t *data, size_t size, void *context) {
  vuno_check(data != nullptr);
  vuno_check(context != nullptr);
  auto *tls = static_cast<TlsCrypto *>(context);
  if (size != sizeof(TlsCryptoRequest)) {
    VUNO_LOG_W(kTag, "Dropped a request of %u bytes", static_cast<unsigned>(size));
    return;
  }
  lock(tls);
  const bool busy = tls->request_pending;
  if (!busy) {
    memcpy(&tls->request, data, sizeof tls->request);
    tls->request_pending = true;
  }
  unlock(tls);
  if (busy) {
    VUNO_LOG_W(kTag, "Dropped a request: the previous one is still waiting");
    return;
  }
  vuno_event_loop_set_custom_event(tls->event_loop, TLS_CRYPTO_EVENT_REQUEST);
}

// Service thread.
void custom_event(uint32_t events, void *context) {
  vuno_check(context != nullptr);
  auto *tls = static_cast<TlsCrypto *>(context);
  if ((events & TLS_CRYPTO_EVENT_REQUEST) == 0) return;
  lock(tls);
  const bool pending = tls->request_pending;
  if (pending) {
    memcpy(&tls->serving, &tls->request, sizeof tls->serving);
    tls->request_pending = false;
  }
  unlock(tls);
  if (pending) tls_crypto_handle_request(tls, &tls->serving);
}

}  // namespace

void tls_crypto_handle_request(TlsCrypto *tls, const TlsCryptoRequest *request) {
  TlsCryptoResponse *response = &tls->response;
  response->type = request->type;
  response->id = request->id;
  if (request->type < TlsCryptoRequestTypeMax) {
    const TlsCryptoRequestHandlerRow &row = tls_crypto_request_handlers[request->type];
    response->status = row.handler(request, response);
    if (response->status == TlsCryptoStatusOk) {
      VUNO_LOG_D(kTag, "%s OK", row.name);
    } else {
      VUNO_LOG_E(kTag, "%s (%hu) failed with error: %d", row.name, request->id, response->status);
    }
  } else {
    response->status = TlsCryptoStatusErrorInternal;
    VUNO_LOG_W(kTag, "Request (%hu) of unknown type %u", request->id, static_cast<unsigned>(request->type));
  }
  vuno_check(intercom_tx(tls->intercom_ch, response, sizeof *response, VunoWaitForever) == sizeof *response);
}

extern "C" int32_t tls_crypto_srv(void *arg) {
  (void)arg;
  auto *tls = static_cast<TlsCrypto *>(memmgr_malloc(sizeof(TlsCrypto)));
  tls->event_loop = vuno_event_loop_alloc();
  tls->request_lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  vuno_event_loop_set_custom_event_callback(tls->event_loop, custom_event, tls);
  auto *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  tls->intercom_ch = intercom_channel_open(intercom, IntercomChannelIdTlsCrypto, receive, tls);
  vuno_event_loop_run(tls->event_loop);
  vuno_crash("TlsCryptoSrv loop ended");
}
