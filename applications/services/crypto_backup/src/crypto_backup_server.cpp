// The key-backup server's receive side: one command at a time, each served
// by a worker thread of its own.
//
// The receive callback takes the access semaphore, waiting without limit:
// while a command is being served the receive thread, and with it every
// channel, waits, so commands sent back to back are served one after the
// other. The worker's Stopped state (on "Init") frees the thread and the
// copy of the command and gives the semaphore back.
#include <string.h>

#include "crypto_backup_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/status.h"
#include "vuno/thread.h"

static_assert(sizeof(CryptoBackupEvent) == 524, "a key-backup event is 524 bytes");

const char *const crypto_backup_tag = "CryptoBackupServer";

namespace {

constexpr uint32_t kWorkerStackSize = 2048;

CryptoBackupServer server;

void reply_nack(CryptoBackupServer *s) {
  auto *reply = static_cast<CryptoBackupEvent *>(memmgr_malloc(sizeof(CryptoBackupEvent)));
  reply->cmd = CryptoBackupCmdNack;
  crypto_backup_send(s, reply);
  memmgr_free(reply);
}

// "Init", when the worker has been scrubbed.
void worker_state_changed(VunoThread *thread, VunoThreadState state, void *context) {
  if (state != VunoThreadStateStopped) return;
  vuno_assert(thread != nullptr);
  auto *s = static_cast<CryptoBackupServer *>(context);
  vuno_thread_free(thread);
  VUNO_LOG_D(crypto_backup_tag, "Stop");
  memmgr_free(s->buffer);  // zero-filled on release: a Write's key bytes do not stay behind
  s->buffer = nullptr;
  s->buffer_size = 0;
  vuno_check(vuno_semaphore_release(s->access_semaphore) == VunoStatusOk);
}

// Receive thread.
void receive(const uint8_t *data, size_t size, void *context) {
  vuno_check(data != nullptr);
  vuno_check(context != nullptr);
  auto *s = static_cast<CryptoBackupServer *>(context);
  vuno_check(vuno_semaphore_acquire(s->access_semaphore, VunoWaitForever) == VunoStatusOk);
  if (size < sizeof(CryptoBackupCmd)) {
    // Nothing to copy (a copy of 0 bytes is no allocation) and no command
    // to read: refused here, after any command still being served.
    VUNO_LOG_W(crypto_backup_tag, "Refused a command of %u bytes", static_cast<unsigned>(size));
    reply_nack(s);
    vuno_check(vuno_semaphore_release(s->access_semaphore) == VunoStatusOk);
    return;
  }
  s->buffer = static_cast<uint8_t *>(memmgr_malloc(size));
  memcpy(s->buffer, data, size);
  s->buffer_size = size;
  VunoThread *worker = vuno_thread_alloc_ex("CryptoBackup", kWorkerStackSize, crypto_backup_worker, s);
  vuno_thread_set_state_callback(worker, worker_state_changed, s);
  VUNO_LOG_T(crypto_backup_tag, "Starting thread");
  vuno_thread_start(worker);
}

}  // namespace

void crypto_backup_send(CryptoBackupServer *s, const CryptoBackupEvent *reply) {
  if (intercom_tx(s->intercom_ch, reply, sizeof *reply, VunoWaitForever) != sizeof *reply) {
    vuno_crash("Failed to send data");
  }
}

extern "C" void crypto_backup_server_init(void) {
  VUNO_LOG_I(crypto_backup_tag, "Server Init");
  server.access_semaphore = vuno_semaphore_alloc(1, 1);
  server.buffer = nullptr;
  server.buffer_size = 0;
  auto *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  server.intercom_ch = intercom_channel_open(intercom, IntercomChannelIdCryptoBackup, receive, &server);
}
