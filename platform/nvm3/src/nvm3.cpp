// NVM3's calls: argument checks and the lock around the log's work.
#include "nvm3.h"

#include <string.h>

#include "flash_driver.h"
#include "nvm3_index.h"
#include "nvm3_lock.h"
#include "nvm3_log.h"
#include "nvm3_page.h"

using namespace nvm3_internal;

namespace {

// Holds NVM3's lock for the lifetime of the object.
class Lock {
 public:
  Lock() { nvm3_lockBegin(); }
  ~Lock() { nvm3_lockEnd(); }
  // A copy would release the lock a second time on destruction.
  Lock(const Lock &) = delete;
  Lock &operator=(const Lock &) = delete;
};

// The index is compared by address and size, not by contents, so the same settings with another
// index array count as different.
bool same_init(const nvm3_Init_t &a, const nvm3_Init_t &b) {
  return a.nvmAdr == b.nvmAdr && a.nvmSize == b.nvmSize && a.flash == b.flash &&
         a.indexPtr == b.indexPtr && a.indexEntryCount == b.indexEntryCount;
}

// Outputs are written only when every check has passed.
Ecode_t check_region(const nvm3_Init_t &init, uint32_t *page_size, uint32_t *page_count) {
  if (init.flash == nullptr || (init.indexPtr == nullptr && init.indexEntryCount > 0)) {
    return ECODE_NVM3_ERR_PARAMETER;
  }
  FlashGeometry geometry = init.flash->geometry();
  if (geometry.sector_size < kMinPageSize) return ECODE_NVM3_ERR_PAGE_SIZE_NOT_SUPPORTED;
  // The order keeps the unsigned arithmetic from wrapping: the address is known to be at or above
  // the base before subtracting, and the offset within the size before taking the remainder. With
  // base 0x1000 and size 0x8000, address 0x7000 has offset 0x6000 and leaves 0x2000, so a region
  // of 0x3000 is refused.
  if (init.nvmAdr < geometry.base || init.nvmAdr - geometry.base > geometry.size ||
      init.nvmSize > geometry.size - (init.nvmAdr - geometry.base) ||
      (init.nvmAdr - geometry.base) % geometry.sector_size != 0) {
    return ECODE_NVM3_ERR_ADDRESS_RANGE;
  }
  if (init.nvmSize % geometry.sector_size != 0) return ECODE_NVM3_ERR_PARAMETER;
  // One page is one flash sector: 0xA000 bytes in sectors of 0x1000 make 10 pages.
  uint32_t count = static_cast<uint32_t>(init.nvmSize / geometry.sector_size);
  if (count < kMinPages) return ECODE_NVM3_ERR_SIZE_TOO_SMALL;
  // The handle's pageSeq array has NVM3_MAX_PAGES entries, so a larger count would run past it.
  if (count > NVM3_MAX_PAGES) return ECODE_NVM3_ERR_PARAMETER;
  *page_size = geometry.sector_size;
  *page_count = count;
  return ECODE_NVM3_OK;
}

// The common start of every call on an open handle: after a failed flash
// operation, the state is rebuilt from the flash before going on.
Ecode_t ready(nvm3_Handle_t *h) {
  // A null handle and a closed one give the same error. A failing rescan is returned too, and
  // callers stop on it before touching the index.
  if (h == nullptr || !h->isOpen) return ECODE_NVM3_ERR_NOT_OPENED;
  return h->needsRescan ? log_scan(h) : ECODE_NVM3_OK;
}

Ecode_t ready_with_key(nvm3_Handle_t *h, nvm3_ObjectKey_t key) {
  Ecode_t status = ready(h);
  if (status != ECODE_NVM3_OK) return status;
  // The key is judged after the handle, so a closed store reports ECODE_NVM3_ERR_NOT_OPENED even
  // for an invalid key.
  return key > NVM3_KEY_MAX ? ECODE_NVM3_ERR_KEY_INVALID : ECODE_NVM3_OK;
}

// Finds `key`'s object and reads its header.
Ecode_t find_object(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *address, RecordHeader *header) {
  // The index gives only the record's address; kind and length come from the header in flash, so a
  // lookup can also fail with a read error.
  nvm3_IndexEntry_t *entry = index_find(h, key);
  if (entry == nullptr) return ECODE_NVM3_ERR_KEY_NOT_FOUND;
  *address = entry->address;
  return read_record_header(h, entry->address, header);
}

// Takes no lock and does not call ready; the public calls do both first. That lets the increment
// use it under its own lock.
Ecode_t read_counter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *value) {
  uint32_t address = 0;
  RecordHeader header;
  Ecode_t status = find_object(h, key, &address, &header);
  if (status != ECODE_NVM3_OK) return status;
  if (header.kind != RecordKind::Counter) return ECODE_NVM3_ERR_OBJECT_IS_NOT_A_COUNTER;
  uint8_t raw[4];
  status = read_record_data(h, address, 0, raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  *value = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
           static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
  return ECODE_NVM3_OK;
}

Ecode_t write_counter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t value) {
  // The bytes are stored lowest first whatever the processor's order, matching read_counter:
  // 0x12345678 becomes 78 56 34 12.
  const uint8_t raw[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return log_write(h, key, RecordKind::Counter, raw, sizeof raw);
}

}  // namespace

extern "C" {

Ecode_t nvm3_open(nvm3_Handle_t *h, const nvm3_Init_t *init) {
  Lock lock;
  if (h == nullptr || init == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  // isOpen is read before the handle is initialised below, which is why a new handle must start
  // out zeroed.
  if (h->isOpen) {
    return same_init(h->init, *init) ? ECODE_NVM3_OK : ECODE_NVM3_ERR_OPENED_WITH_OTHER_PARAMETERS;
  }
  uint32_t page_size = 0;
  uint32_t page_count = 0;
  Ecode_t status = check_region(*init, &page_size, &page_count);
  if (status != ECODE_NVM3_OK) return status;
  // Comes after the checks, so refused parameters leave the handle as it was. It also drops
  // whatever an earlier session left, damage counts included.
  memset(h, 0, sizeof *h);
  h->init = *init;
  h->pageSize = page_size;
  h->pageCount = page_count;
  // The scan works from the region and page fields set just above, so they must be filled in
  // first.
  status = log_scan(h);
  // A failed scan leaves the handle closed, and the open can be tried again, even with other
  // parameters.
  h->isOpen = status == ECODE_NVM3_OK;
  return status;
}

// Skips the usual ready check, so the counts can still be read after a close or a failed scan, and
// asking never starts a rescan.
Ecode_t nvm3_getDamage(nvm3_Handle_t *h, uint32_t *pages, uint32_t *areas) {
  Lock lock;
  if (h == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  if (pages != nullptr) *pages = h->damagedPages;
  if (areas != nullptr) *areas = h->damagedAreas;
  return ECODE_NVM3_OK;
}

Ecode_t nvm3_close(nvm3_Handle_t *h) {
  Lock lock;
  if (h == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  // The other fields stay as they are; the next successful parameter check in nvm3_open resets
  // them.
  h->isOpen = false;
  return ECODE_NVM3_OK;
}

Ecode_t nvm3_writeData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, const void *value, size_t len) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  // Checked before the length is narrowed to 32 bits, which could otherwise turn a huge length
  // into a small one.
  if (len > NVM3_MAX_OBJECT_SIZE) return ECODE_NVM3_ERR_WRITE_DATA_SIZE;
  static const uint8_t kEmpty = 0;
  // A null value is accepted for an empty object only, and is replaced so that log_write gets a
  // real address.
  if (value == nullptr) {
    if (len > 0) return ECODE_NVM3_ERR_PARAMETER;
    value = &kEmpty;
  }
  return log_write(h, key, RecordKind::Data, value, static_cast<uint32_t>(len));
}

Ecode_t nvm3_readPartialData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, void *value, size_t ofs,
                             size_t len) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  if (value == nullptr && len > 0) return ECODE_NVM3_ERR_PARAMETER;
  uint32_t address = 0;
  RecordHeader header;
  status = find_object(h, key, &address, &header);
  if (status != ECODE_NVM3_OK) return status;
  if (header.kind != RecordKind::Data) return ECODE_NVM3_ERR_OBJECT_IS_NOT_DATA;
  // The offset is tested first so that the subtraction cannot wrap. For a 10-byte object, offset 8
  // with length 3 is refused because only 2 bytes remain, while offset 10 with length 0 passes.
  if (ofs > header.length || len > header.length - ofs) return ECODE_NVM3_ERR_READ_DATA_SIZE;
  return read_record_data(h, address, static_cast<uint32_t>(ofs), value, static_cast<uint32_t>(len));
}

Ecode_t nvm3_readData(nvm3_Handle_t *h, nvm3_ObjectKey_t key, void *value, size_t len) {
  // The lock is taken by the call made here. Taking it in this function as well would nest it,
  // which the lock hooks do not allow for.
  return nvm3_readPartialData(h, key, value, 0, len);
}

Ecode_t nvm3_getObjectInfo(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *type, size_t *len) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  if (type == nullptr || len == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  uint32_t address = 0;
  RecordHeader header;
  status = find_object(h, key, &address, &header);
  if (status != ECODE_NVM3_OK) return status;
  *type = header.kind == RecordKind::Counter ? NVM3_OBJECTTYPE_COUNTER : NVM3_OBJECTTYPE_DATA;
  *len = header.length;
  return ECODE_NVM3_OK;
}

Ecode_t nvm3_deleteObject(nvm3_Handle_t *h, nvm3_ObjectKey_t key) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  // Avoids spending a flash write on a key that has no object.
  if (index_find(h, key) == nullptr) return ECODE_NVM3_ERR_KEY_NOT_FOUND;
  static const uint8_t kNoData = 0;
  // A delete is itself a record write, with no data, so it can fail the way a write does.
  return log_write(h, key, RecordKind::Deleted, &kNoData, 0);
}

Ecode_t nvm3_writeCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t value) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  // The existing object is not looked at, so a data object under this key is replaced by the
  // counter.
  return write_counter(h, key, value);
}

Ecode_t nvm3_readCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *value) {
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  if (value == nullptr) return ECODE_NVM3_ERR_PARAMETER;
  return read_counter(h, key, value);
}

Ecode_t nvm3_incrementCounter(nvm3_Handle_t *h, nvm3_ObjectKey_t key, uint32_t *newValue) {
  // One lock covers the read and the write, so two threads incrementing at once cannot lose a
  // step.
  Lock lock;
  Ecode_t status = ready_with_key(h, key);
  if (status != ECODE_NVM3_OK) return status;
  uint32_t value = 0;
  status = read_counter(h, key, &value);
  if (status != ECODE_NVM3_OK) return status;
  value += 1;  // wraps at 2^32
  status = write_counter(h, key, value);
  // `newValue` is set only once the write has succeeded, so a failure leaves the caller's variable
  // alone.
  if (status == ECODE_NVM3_OK && newValue != nullptr) *newValue = value;
  return status;
}

Ecode_t nvm3_eraseAll(nvm3_Handle_t *h) {
  Lock lock;
  Ecode_t status = ready(h);
  if (status != ECODE_NVM3_OK) return status;
  return log_erase_all(h);
}

bool nvm3_repackNeeded(nvm3_Handle_t *h) {
  Lock lock;
  // False also stands for a closed handle or a failed rescan; nvm3_repack returns the error
  // itself. Though a query, it may rebuild the state from flash first.
  return ready(h) == ECODE_NVM3_OK && log_reclaim_needed(h);
}

Ecode_t nvm3_repack(nvm3_Handle_t *h) {
  Lock lock;
  Ecode_t status = ready(h);
  if (status != ECODE_NVM3_OK) return status;
  // At most one page is reclaimed per call, and having nothing to do counts as success.
  return log_reclaim_needed(h) ? log_reclaim_oldest(h) : ECODE_NVM3_OK;
}

}  // extern "C"
