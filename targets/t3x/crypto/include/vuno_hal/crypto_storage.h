// The key store: an append-only log of key slots in 20 KiB of the NWP's
// common flash, in two partitions, each slot with a magic number, the key's
// (type, id) and a CRC-32. A persistent access mode can make it read-only.
//
// The store keeps no state in memory: every call scans the flash. It takes
// no lock of its own; the SDK serialises single flash commands. Any thread
// may read; writes and wipes must not run concurrently with each other
// (two writers could pick the same free place). Nothing here is
// interrupt-safe.
#pragma once

#include <stdint.h>

#include "vuno_hal/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalCryptoPartitionMain = 0,
  VunoHalCryptoPartitionUser = 1,
  VunoHalCryptoPartitionMax = 2,
} VunoHalCryptoPartition;

#define VUNO_HAL_CRYPTO_SLOT_MAGIC 0x5441564Fu  // "TAVO"

// The first 28 bytes of a slot; the key's data follows, unpadded.
typedef struct {
  uint32_t magic_number;
  uint16_t reserved;  // 0xFFFF
  uint16_t size;
  uint32_t type;
  uint32_t flags;
  uint32_t id;
  uint32_t reserved1;  // 0xFFFFFFFF
  uint32_t crc32;      // over bytes 0..23, then the data zero-padded to 996 bytes
} VunoHalCryptoKeySlotHeader;

typedef struct {
  uint8_t partition;  // VunoHalCryptoPartition
  uint32_t offset;    // from the partition's start
} VunoHalCryptoKeyAddress;

typedef struct {
  VunoHalCryptoKeySlotHeader header;
  VunoHalCryptoKeyAddress address;
} VunoHalCryptoKeySlot;

typedef struct {
  VunoHalCryptoKeyAddress address;  // the next slot to read
} VunoHalCryptoKeyIter;

typedef enum {
  VunoHalCryptoStorageAccessModeReadOnly = 0,
  VunoHalCryptoStorageAccessModeReadWrite = 1,
} VunoHalCryptoStorageAccessMode;

// Appends `key` as (type, id) to the partition. Duplicate when the pair is
// already stored there; StorageFull without room; ErrorAccess when
// read-only; FailWrite when the slot does not read back identical; Fail for
// a flash failure, a place that is not erased, or foreign data in the
// partition. `slot_out`, if not null, receives the slot once a place is
// found.
VunoHalCryptoStatus vuno_hal_crypto_storage_write_ex(const VunoHalCryptoKey *key, VunoHalCryptoPartition partition,
                                                     uint32_t id, VunoHalCryptoKeySlot *slot_out);
// The first slot of (type, id) in flash order, as a new key the caller frees.
// NotFound when absent; a damaged slot's status (ErrorCrc, Fail) hides the
// slots after it.
VunoHalCryptoStatus vuno_hal_crypto_storage_read_ex(VunoHalCryptoKey **key_out, VunoHalCryptoKeySlot *slot,
                                                    VunoHalCryptoPartition partition, uint32_t type, uint32_t id);
VunoHalCryptoStatus vuno_hal_crypto_storage_read(VunoHalCryptoKey **key_out, VunoHalCryptoPartition partition,
                                                 uint32_t type, uint32_t id);

// An iterator at the partition's first slot. Thread-safe and interrupt-safe.
VunoHalCryptoKeyIter vuno_hal_crypto_key_iter_init(VunoHalCryptoPartition partition);
// Ok with a new key and its slot, moving to the next slot; NotFound at the
// end of the written slots, StorageFull at the partition's bound, ErrorCrc
// or Fail for a damaged slot (the iterator then stays).
VunoHalCryptoStatus vuno_hal_crypto_key_iter_get_and_advance(VunoHalCryptoKeyIter *iter, VunoHalCryptoKey **key_out,
                                                             VunoHalCryptoKeySlot *slot_out);

// Reads the header at NWP flash `address` and min(size, 996) data bytes
// into key->data; checks nothing else and sets no other key field.
VunoHalCryptoStatus vuno_hal_crypto_storage_read_address(VunoHalCryptoKey *key, VunoHalCryptoKeySlotHeader *header,
                                                         uint32_t address);

// Erases the whole partition. ErrorAccess when read-only.
VunoHalCryptoStatus vuno_hal_crypto_storage_wipe(VunoHalCryptoPartition partition);

// The access mode, kept as an NVM counter; both wait for the record "nvm".
// An absent or unreadable counter, and any value above 1, mean ReadWrite.
VunoHalCryptoStatus vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessMode mode);
VunoHalCryptoStorageAccessMode vuno_hal_crypto_storage_get_access_mode(void);

#ifdef __cplusplus
}
#endif
