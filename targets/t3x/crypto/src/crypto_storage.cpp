// The key store: slots appended to NWP flash, looked up by scanning.
#include <string.h>

#include "crypto_internal.h"
#include "nvm.h"
#include "sl_si91x_common_flash.h"
#include "toolbox/crc32.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno_hal/crypto_storage.h"

namespace {

constexpr const char *kTag = "VunoHalCryptoStorage";
constexpr uint32_t kHeaderSize = sizeof(VunoHalCryptoKeySlotHeader);
// The CRC field takes up the last 4 of the 28 header bytes, so it is not part of its own sum.
constexpr uint32_t kCrcCoveredHeader = 24;  // magic number through reserved1
// Slots are stored in flash as raw structs, so a change in this size would make existing ones
// unreadable.
static_assert(kHeaderSize == 28, "slot header layout");

// An area of the flash. `bound` is the address of its last byte, and `erase_length` covers the
// whole area: 0x4FFF - 0x4000 + 1 = 4096.
struct PartitionRange {
  uint32_t start;
  uint32_t bound;
  uint32_t erase_length;
};
constexpr PartitionRange kPartitions[VunoHalCryptoPartitionMax] = {
    {0x0000, 0x3FFF, 16384},
    {0x4000, 0x4FFF, 4096},
};

// Checks the partition before indexing, so the public functions can pass on their callers' value.
const PartitionRange &range_of(uint32_t partition) {
  vuno_check(partition < VunoHalCryptoPartitionMax);
  return kPartitions[partition];
}

bool flash_read(uint32_t address, uint32_t length, void *out) {
  const sl_status_t status = sl_si91x_command_to_read_common_flash(address, length, static_cast<uint8_t *>(out));
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to read from NWP flash: 0x%08lx\r\n", static_cast<unsigned long>(status));
    return false;
  }
  return true;
}

// With `erase` at 0 the data is written; the wipe function passes 1 and no data to erase `length`
// bytes. The length is narrowed to 16 bits, which the largest one used here, 16384, fits.
bool flash_write(uint32_t address, const void *data, uint32_t length, uint8_t erase) {
  const sl_status_t status = sl_si91x_command_to_write_common_flash(
      address, static_cast<const uint8_t *>(data), static_cast<uint16_t>(length), erase);
  if (status != SL_STATUS_OK) {
    VUNO_LOG_E(kTag, "Failed to write to NWP flash: 0x%08lx\r\n", static_cast<unsigned long>(status));
    return false;
  }
  return true;
}

// CRC over the header's first 24 bytes, continued over the data
// zero-padded to 996 bytes.
uint32_t slot_crc(const VunoHalCryptoKeySlotHeader &header, const uint8_t *data, uint32_t size) {
  // The sum always runs over the full data area, whatever the key's size, so writer and reader
  // must fill up the rest alike. The block briefly holds the key and is therefore wiped before it
  // is freed.
  auto *block = static_cast<uint8_t *>(memmgr_malloc(VUNO_HAL_CRYPTO_KEY_DATA_SIZE));
  memcpy(block, data, size);
  uint32_t crc = crc32_calc_buffer(0, &header, kCrcCoveredHeader);
  crc = crc32_calc_buffer(crc, block, VUNO_HAL_CRYPTO_KEY_DATA_SIZE);
  vuno_hal_crypto::wipe(block, VUNO_HAL_CRYPTO_KEY_DATA_SIZE);
  memmgr_free(block);
  return crc;
}

// Erased flash reads as 0xFF in every byte.
bool all_erased(const void *bytes, uint32_t length) {
  const auto *b = static_cast<const uint8_t *>(bytes);
  for (uint32_t i = 0; i < length; ++i) {
    if (b[i] != 0xFF) return false;
  }
  return true;
}

// Reads the slot at the iterator's position (it does not move).
VunoHalCryptoStatus read_slot(const VunoHalCryptoKeyAddress &address, VunoHalCryptoKey **key_out,
                              VunoHalCryptoKeySlot *slot_out) {
  // On success the caller owns the key and slot_out describes the slot; on any other status
  // neither is set. StorageFull here means that the partition's end was reached, and NotFound that
  // no slot starts at this position.
  const PartitionRange &range = range_of(address.partition);
  const uint32_t position = range.start + address.offset;
  // A slot fits only if its header ends below the bound, as for writes, so
  // nothing past the partition is ever taken for a header.
  if (position + kHeaderSize >= range.bound) return VunoHalCryptoStatusStorageFull;
  VunoHalCryptoKeySlotHeader header;
  if (!flash_read(position, kHeaderSize, &header)) return VunoHalCryptoStatusFail;
  // The size is tested before it is used as a read length, because key->data holds no more than
  // that maximum.
  if (header.magic_number != VUNO_HAL_CRYPTO_SLOT_MAGIC || header.size > VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
    // An erased header ends the slots; anything else is damage or content
    // that did not come through this interface, and what lies behind it
    // cannot be found: said, so that keys do not vanish unnoticed.
    if (!all_erased(&header, kHeaderSize)) {
      VUNO_LOG_W(kTag, "Slot at 0x%05lx is neither a key nor erased: the keys behind it are not read",
                 static_cast<unsigned long>(position));
    }
    return VunoHalCryptoStatusNotFound;
  }
  auto *key = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  if (header.size > 0 && !flash_read(position + kHeaderSize, header.size, key->data)) {
    vuno_hal_crypto_key_free(key);
    return VunoHalCryptoStatusFail;
  }
  key->type = header.type;
  key->flags = header.flags;
  key->length = header.size;
  // Computed from the header as read plus the data, so damage to type, flags, id or size shows up
  // just as damage to the key bytes does.
  if (slot_crc(header, key->data, header.size) != header.crc32) {
    VUNO_LOG_E(kTag, "Error: Key CRC32 mismatch for read key\r\n");
    vuno_hal_crypto_key_free(key);
    return VunoHalCryptoStatusErrorCrc;
  }
  slot_out->header = header;
  slot_out->address = address;
  *key_out = key;
  return VunoHalCryptoStatusOk;
}

// Finds the first erased header position after the partition's slots and
// checks that the slot fits there on clean flash.
VunoHalCryptoStatus find_free_position(const VunoHalCryptoKey *key, const PartitionRange &range, uint32_t id,
                                       uint32_t *offset_out) {
  // Slots lie back to back without an index, so the walk adds up their sizes: after two keys of 32
  // bytes, each taking 28 + 32 = 60, the free position is offset 120. The data is not read and no
  // CRC is checked on the way.
  uint32_t offset = 0;
  bool found = false;
  while (range.start + offset + kHeaderSize < range.bound) {
    VunoHalCryptoKeySlotHeader header;
    if (!flash_read(range.start + offset, kHeaderSize, &header)) return VunoHalCryptoStatusFail;
    if (header.magic_number == VUNO_HAL_CRYPTO_SLOT_MAGIC && header.size <= VUNO_HAL_CRYPTO_KEY_DATA_SIZE) {
      // Type and id together identify a key, so the same id may be used once for each type.
      if (header.type == key->type && header.id == id) return VunoHalCryptoStatusDuplicate;
      offset += kHeaderSize + header.size;
      continue;
    }
    // Looks at the magic number alone; the rest of the space is tested below, once the slot is
    // known to fit.
    if (header.magic_number == 0xFFFFFFFFu) {
      found = true;
      break;
    }
    // Neither a slot nor erased flash: content that did not come through
    // this interface. Appending behind it could land anywhere.
    return VunoHalCryptoStatusFail;
  }
  if (!found) return VunoHalCryptoStatusStorageFull;

  const uint32_t slot_size = kHeaderSize + key->length;
  // The slot may end just below the bound but not cover it, so the partition's last byte stays
  // unused.
  if (range.start + offset + slot_size > range.bound) {
    VUNO_LOG_E(kTag, "Key exceeds storage limits");
    return VunoHalCryptoStatusStorageFull;
  }
  auto *place = static_cast<uint8_t *>(memmgr_malloc(slot_size));
  VunoHalCryptoStatus status = VunoHalCryptoStatusOk;
  if (!flash_read(range.start + offset, slot_size, place)) {
    status = VunoHalCryptoStatusFail;
  } else {
    // Writing without an erase needs erased flash, so every byte the slot will occupy must read as
    // 0xFF.
    for (uint32_t i = 0; i < slot_size; ++i) {
      if (place[i] != 0xFF) {
        status = VunoHalCryptoStatusFail;
        break;
      }
    }
  }
  // The bytes read may be leftovers of a key, so they are treated like one.
  vuno_hal_crypto::wipe(place, slot_size);
  memmgr_free(place);
  *offset_out = offset;
  return status;
}

// Each call must be matched by vuno_record_close("nvm").
Nvm *open_nvm() { return static_cast<Nvm *>(vuno_record_open("nvm")); }

}  // namespace

extern "C" {

// Reads header and data at an absolute flash address, without testing the magic number or the CRC
// and without setting the key's type, flags or length. The write function uses it to see exactly
// what landed in flash.
VunoHalCryptoStatus vuno_hal_crypto_storage_read_address(VunoHalCryptoKey *key, VunoHalCryptoKeySlotHeader *header,
                                                         uint32_t address) {
  vuno_check(key != nullptr);
  vuno_check(header != nullptr);
  if (!flash_read(address, kHeaderSize, header)) return VunoHalCryptoStatusFail;
  // Limits the size because the header may be anything: the all-ones size of an erased one would
  // otherwise overrun key->data.
  const uint32_t size = header->size < VUNO_HAL_CRYPTO_KEY_DATA_SIZE ? header->size : VUNO_HAL_CRYPTO_KEY_DATA_SIZE;
  if (size > 0 && !flash_read(address + kHeaderSize, size, key->data)) return VunoHalCryptoStatusFail;
  return VunoHalCryptoStatusOk;
}

// Appends the key as a new slot, then reads it back and compares. Existing slots are not replaced:
// a key with the same type and id gives Duplicate. An Ok status means that header and data were
// found in flash as intended.
VunoHalCryptoStatus vuno_hal_crypto_storage_write_ex(const VunoHalCryptoKey *key, VunoHalCryptoPartition partition,
                                                     uint32_t id, VunoHalCryptoKeySlot *slot_out) {
  vuno_check(key != nullptr);
  const PartitionRange &range = range_of(partition);
  if (vuno_hal_crypto_storage_get_access_mode() != VunoHalCryptoStorageAccessModeReadWrite) {
    return VunoHalCryptoStatusErrorAccess;
  }
  vuno_check(key->length <= VUNO_HAL_CRYPTO_KEY_DATA_SIZE);

  uint32_t offset = 0;
  const VunoHalCryptoStatus found = find_free_position(key, range, id, &offset);
  if (found != VunoHalCryptoStatusOk) {
    if (found == VunoHalCryptoStatusDuplicate) {
      VUNO_LOG_E(kTag, "Key with type %d and id 0x%08lx already exists", static_cast<int>(key->type),
                 static_cast<unsigned long>(id));
    } else if (found == VunoHalCryptoStatusStorageFull) {
      VUNO_LOG_E(kTag, "No free space for key storage");
    } else {
      VUNO_LOG_E(kTag, "Failed to find a clean place for key storage: %d", static_cast<int>(found));
    }
    return found;
  }

  VunoHalCryptoKeySlotHeader header;
  header.magic_number = VUNO_HAL_CRYPTO_SLOT_MAGIC;
  // All ones leave the reserved bytes as erased flash has them.
  header.reserved = 0xFFFF;
  header.size = key->length;
  header.type = key->type;
  header.flags = key->flags;
  header.id = id;
  header.reserved1 = 0xFFFFFFFFu;
  // Must come after all other fields are set, since the sum covers them.
  header.crc32 = slot_crc(header, key->data, key->length);
  // Filled in before flash is touched, so the contents are meaningful only when the function
  // returns Ok.
  if (slot_out != nullptr) {
    slot_out->header = header;
    slot_out->address = {static_cast<uint8_t>(partition), offset};
  }

  const uint32_t position = range.start + offset;
  if (!flash_write(position, &header, kHeaderSize, 0)) return VunoHalCryptoStatusFail;
  if (key->length > 0 && !flash_write(position + kHeaderSize, key->data, key->length, 0)) {
    return VunoHalCryptoStatusFail;
  }

  auto *readback = static_cast<VunoHalCryptoKey *>(memmgr_malloc(sizeof(VunoHalCryptoKey)));
  VunoHalCryptoKeySlotHeader readback_header;
  VunoHalCryptoStatus status = vuno_hal_crypto_storage_read_address(readback, &readback_header, position);
  // A read that succeeds but differs gives FailWrite, while a failed read keeps its own status.
  if (status == VunoHalCryptoStatusOk &&
      (memcmp(&readback_header, &header, kHeaderSize) != 0 || memcmp(readback->data, key->data, key->length) != 0)) {
    VUNO_LOG_E(kTag, "Failed to write key\r\n");
    status = VunoHalCryptoStatusFailWrite;
  }
  vuno_hal_crypto_key_free(readback);
  return status;
}

// Starts at the partition's first slot; the partition is checked here already, not at the first
// read.
VunoHalCryptoKeyIter vuno_hal_crypto_key_iter_init(VunoHalCryptoPartition partition) {
  (void)range_of(partition);
  VunoHalCryptoKeyIter iter;
  iter.address.partition = static_cast<uint8_t>(partition);
  iter.address.offset = 0;
  return iter;
}

VunoHalCryptoStatus vuno_hal_crypto_key_iter_get_and_advance(VunoHalCryptoKeyIter *iter, VunoHalCryptoKey **key_out,
                                                             VunoHalCryptoKeySlot *slot_out) {
  vuno_check(iter != nullptr);
  vuno_check(key_out != nullptr);
  vuno_check(slot_out != nullptr);
  // Slots must be read in order, as each header's size is what leads to the next one. The position
  // moves only on Ok, so after another status the same slot would be read again, and a caller's
  // loop must stop there.
  const VunoHalCryptoStatus status = read_slot(iter->address, key_out, slot_out);
  if (status == VunoHalCryptoStatusOk) iter->address.offset += kHeaderSize + slot_out->header.size;
  return status;
}

// Loads the partition's keys one after another until type and id both match. The caller owns the
// returned key; `slot` may be null if its place is of no interest.
VunoHalCryptoStatus vuno_hal_crypto_storage_read_ex(VunoHalCryptoKey **key_out, VunoHalCryptoKeySlot *slot,
                                                    VunoHalCryptoPartition partition, uint32_t type, uint32_t id) {
  vuno_check(key_out != nullptr);
  VunoHalCryptoKeyIter iter = vuno_hal_crypto_key_iter_init(partition);
  for (;;) {
    VunoHalCryptoKey *key = nullptr;
    VunoHalCryptoKeySlot current;
    const VunoHalCryptoStatus status = vuno_hal_crypto_key_iter_get_and_advance(&iter, &key, &current);
    // Running into the partition's end means that the key is not there, so callers see the same
    // status as when the search ends at erased flash.
    if (status == VunoHalCryptoStatusStorageFull) return VunoHalCryptoStatusNotFound;
    // Any other status ends the search too, a CRC mismatch in a slot before the wanted one
    // included.
    if (status != VunoHalCryptoStatusOk) return status;
    if (current.header.type == type && current.header.id == id) {
      if (slot != nullptr) *slot = current;
      *key_out = key;
      return VunoHalCryptoStatusOk;
    }
    // The iterator allocates a key for each slot, so those that do not match are wiped and freed
    // before the next step.
    vuno_hal_crypto_key_free(key);
  }
}

VunoHalCryptoStatus vuno_hal_crypto_storage_read(VunoHalCryptoKey **key_out, VunoHalCryptoPartition partition,
                                                 uint32_t type, uint32_t id) {
  return vuno_hal_crypto_storage_read_ex(key_out, nullptr, partition, type, id);
}

// Erases the whole partition with all its keys; like writing, it is refused in read-only mode.
VunoHalCryptoStatus vuno_hal_crypto_storage_wipe(VunoHalCryptoPartition partition) {
  const PartitionRange &range = range_of(partition);
  if (vuno_hal_crypto_storage_get_access_mode() != VunoHalCryptoStorageAccessModeReadWrite) {
    return VunoHalCryptoStatusErrorAccess;
  }
  return flash_write(range.start, nullptr, range.erase_length, 1) ? VunoHalCryptoStatusOk : VunoHalCryptoStatusFail;
}

// Stores the mode in non-volatile memory. It governs writing and wiping, which look it up afresh
// on each call; reading keys does not depend on it.
VunoHalCryptoStatus vuno_hal_crypto_storage_set_access_mode(VunoHalCryptoStorageAccessMode mode) {
  Nvm *nvm = open_nvm();
  const bool written = nvm_write_counter(nvm, NvmKeyCryptoAccessMode, static_cast<uint32_t>(mode));
  vuno_record_close("nvm");
  return written ? VunoHalCryptoStatusOk : VunoHalCryptoStatusFail;
}

VunoHalCryptoStorageAccessMode vuno_hal_crypto_storage_get_access_mode(void) {
  Nvm *nvm = open_nvm();
  uint32_t value = 0;
  const bool read = nvm_read_counter(nvm, NvmKeyCryptoAccessMode, &value);
  vuno_record_close("nvm");
  // Only a counter that was read and holds 0 makes the store read-only: an
  // absent or unreadable one leaves a device writable.
  return (read && value == VunoHalCryptoStorageAccessModeReadOnly) ? VunoHalCryptoStorageAccessModeReadOnly
                                                                  : VunoHalCryptoStorageAccessModeReadWrite;
}

}  // extern "C"
