// The key-backup worker: serves one command on the raw key area.
#include <string.h>

#include "crypto_backup_internal.h"
#include "sl_si91x_common_flash.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/record.h"

namespace {

constexpr uint32_t kPacketPauseMs = 10;
constexpr uint8_t kProgram = 0;
constexpr uint8_t kErase = 1;

const char *tag() { return crypto_backup_tag; }

void reply_with(CryptoBackupServer *server, CryptoBackupEvent *reply, CryptoBackupCmd cmd) {
  reply->cmd = cmd;
  reply->address = 0;
  reply->data_size = 0;
  crypto_backup_send(server, reply);
}

// The whole key area in 40 packets of 512 bytes, whatever the request's
// address and size; a flash failure ends the stream early.
void read_area(CryptoBackupServer *server, CryptoBackupEvent *reply) {
  VUNO_LOG_D(tag(), "Get command received");
  reply_with(server, reply, CryptoBackupCmdAsk);
  vuno_delay_ms(kPacketPauseMs);
  int packets = 0;
  for (uint32_t position = 0; position < CRYPTO_BACKUP_AREA_SIZE; position += CRYPTO_BACKUP_DATA_SIZE) {
    const sl_status_t status = sl_si91x_command_to_read_common_flash(position, CRYPTO_BACKUP_DATA_SIZE, reply->data);
    if (status != SL_STATUS_OK) {
      VUNO_LOG_E(tag(), "Failed to read from NWP flash: 0x%08lx", static_cast<unsigned long>(status));
      break;
    }
    reply->cmd = CryptoBackupCmdRead;
    reply->address = 0;
    reply->data_size = CRYPTO_BACKUP_DATA_SIZE;
    crypto_backup_send(server, reply);
    ++packets;
    VUNO_LOG_T(tag(), "Transmitted %d packets, %ld  bytes", packets,
               static_cast<long>(packets) * static_cast<long>(CRYPTO_BACKUP_DATA_SIZE));
    vuno_delay_ms(kPacketPauseMs);
  }
  memset(reply->data, 0, sizeof reply->data);  // key bytes do not outlive the stream
}

// Checks a Write's shape and place before anything is programmed.
bool write_is_acceptable(const uint8_t *command, size_t size, uint32_t *address, uint32_t *data_size) {
  if (size < CRYPTO_BACKUP_HEAD_SIZE) {
    VUNO_LOG_W(tag(), "Refused a Write of %u bytes", static_cast<unsigned>(size));
    return false;
  }
  memcpy(address, command + offsetof(CryptoBackupEvent, address), sizeof *address);
  memcpy(data_size, command + offsetof(CryptoBackupEvent, data_size), sizeof *data_size);
  if (*data_size > CRYPTO_BACKUP_DATA_SIZE || *data_size > size - CRYPTO_BACKUP_HEAD_SIZE) {
    VUNO_LOG_W(tag(), "Refused a Write of %lu data bytes in %u bytes", static_cast<unsigned long>(*data_size),
               static_cast<unsigned>(size));
    return false;
  }
  // Wholly inside the key area: the host may not program NVM3's region or
  // anything else the network processor's flash commands reach.
  if (*address >= CRYPTO_BACKUP_AREA_SIZE || *data_size > CRYPTO_BACKUP_AREA_SIZE - *address) {
    VUNO_LOG_W(tag(), "Refused a Write outside the key area: 0x%08lx, %lu bytes", static_cast<unsigned long>(*address),
               static_cast<unsigned long>(*data_size));
    return false;
  }
  return true;
}

void write_area(CryptoBackupServer *server, CryptoBackupEvent *reply) {
  VUNO_LOG_D(tag(), "Set command received");
  uint32_t address = 0, data_size = 0;
  if (!write_is_acceptable(server->buffer, server->buffer_size, &address, &data_size)) {
    reply_with(server, reply, CryptoBackupCmdNack);
    return;
  }
  const sl_status_t status = sl_si91x_command_to_write_common_flash(
      address, server->buffer + CRYPTO_BACKUP_HEAD_SIZE, static_cast<uint16_t>(data_size), kProgram);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(tag(), "Failed to write to NWP flash: 0x%08lx", static_cast<unsigned long>(status));
    reply_with(server, reply, CryptoBackupCmdNack);
    return;
  }
  reply_with(server, reply, CryptoBackupCmdAsk);
}

void wipe_area(CryptoBackupServer *server, CryptoBackupEvent *reply) {
  VUNO_LOG_D(tag(), "User Data Wipe command received");
  const sl_status_t status = sl_si91x_command_to_write_common_flash(0, nullptr, CRYPTO_BACKUP_AREA_SIZE, kErase);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(tag(), "Failed to wipe NWP flash: 0x%08lx", static_cast<unsigned long>(status));
    reply_with(server, reply, CryptoBackupCmdNack);
    return;
  }
  VUNO_LOG_D(tag(), "Wiped NWP flash");
  reply_with(server, reply, CryptoBackupCmdAsk);
}

}  // namespace

int32_t crypto_backup_worker(void *context) {
  auto *server = static_cast<CryptoBackupServer *>(context);
  VUNO_LOG_D(tag(), "Start");
  (void)vuno_record_open("wifi");  // the network processor runs
  vuno_check(server->buffer != nullptr);
  auto *reply = static_cast<CryptoBackupEvent *>(memmgr_malloc(sizeof(CryptoBackupEvent)));
  CryptoBackupCmd cmd;
  memcpy(&cmd, server->buffer, sizeof cmd);  // the receive side refused anything shorter
  VUNO_LOG_D(tag(), "Cmd: %d", static_cast<int>(cmd));
  switch (cmd) {
    case CryptoBackupCmdRead:
      read_area(server, reply);
      break;
    case CryptoBackupCmdWrite:
      write_area(server, reply);
      break;
    case CryptoBackupCmdNwpInit:
      VUNO_LOG_D(tag(), "NWP Init command received");
      reply_with(server, reply, CryptoBackupCmdAsk);
      break;
    case CryptoBackupCmdNwpDeinit:
      VUNO_LOG_D(tag(), "NWP Deinit command received");
      reply_with(server, reply, CryptoBackupCmdAsk);
      break;
    case CryptoBackupCmdUserDataWipe:
      wipe_area(server, reply);
      break;
    default:
      VUNO_LOG_E(tag(), "Unknown command: %d", static_cast<int>(cmd));
      reply_with(server, reply, CryptoBackupCmdError);
      break;
  }
  memmgr_free(reply);
  VUNO_LOG_D(tag(), "Stopping thread");
  vuno_record_close("wifi");
  return 0;
}
