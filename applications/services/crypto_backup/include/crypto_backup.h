// The key-backup server: the host saves and restores the network
// processor's 20 KiB of common flash that holds the key store, and erases
// it. It works on the raw flash, below the key store and without its
// access mode: it is the factory's backup path.
//
// A start hook opens channel 6; each command is then served by a
// short-lived worker thread "CryptoBackup", one command at a time. A full
// restore is a UserDataWipe, then Writes of up to 512 bytes at ascending
// addresses. Writes must lie wholly inside the key area.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CRYPTO_BACKUP_AREA_SIZE 0x5000u  // the key area: NWP flash 0x0000..0x4FFF
#define CRYPTO_BACKUP_DATA_SIZE 512u
#define CRYPTO_BACKUP_HEAD_SIZE 12u  // cmd, address, data_size

typedef enum {
  CryptoBackupCmdRead = 0,
  CryptoBackupCmdWrite = 1,
  CryptoBackupCmdNwpInit = 2,
  CryptoBackupCmdNwpDeinit = 3,
  CryptoBackupCmdUserDataWipe = 4,
  CryptoBackupCmdAsk = 5,  // acknowledge
  CryptoBackupCmdNack = 6,
  CryptoBackupCmdMax = 7,
  CryptoBackupCmdError = 0xFFFFFFFF,
} CryptoBackupCmdValue;
typedef uint32_t CryptoBackupCmd;

// One command or reply, 524 bytes, both directions, little-endian.
typedef struct {
  CryptoBackupCmd cmd;
  uint32_t address;    // Write: NWP flash address; 0 in every reply
  uint32_t data_size;  // Write: bytes of data; replies: 0, or 512 in a Read data packet
  uint8_t data[CRYPTO_BACKUP_DATA_SIZE];
} CryptoBackupEvent;

// The start hook: opens channel 6 (waits until the link is up); commands
// are served from then on. Once. NOT interrupt-safe.
void crypto_backup_server_init(void);

#ifdef __cplusplus
}
#endif
