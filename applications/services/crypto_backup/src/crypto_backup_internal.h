// Between the key-backup server's receive side and its worker.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "crypto_backup.h"
#include "intercom.h"
#include "vuno/semaphore.h"

typedef struct {
  IntercomChannel *intercom_ch;
  VunoSemaphore *access_semaphore;  // maximum 1, initially 1: one command at a time
  size_t buffer_size;
  uint8_t *buffer;  // a heap copy of the command being served
} CryptoBackupServer;

extern const char *const crypto_backup_tag;

// Sends one reply; a short send stops the system ("Failed to send data").
// Any thread.
void crypto_backup_send(CryptoBackupServer *server, const CryptoBackupEvent *reply);

// The worker thread's body: serves the command in `buffer` (context: the
// server).
int32_t crypto_backup_worker(void *context);
