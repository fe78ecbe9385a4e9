// Appending records, reclaiming the oldest page and erasing everything.
#include "nvm3_log.h"

#include "nvm3_index.h"
#include "nvm3_page.h"

namespace nvm3_internal {
namespace {

// Where records of `kind` must end in a page. The last kRetireRoom bytes
// are kept for a Retire record, so that the live records of any page and a
// Retire record always fit in one empty page.
uint32_t page_limit(const nvm3_Handle_t *h, RecordKind kind) {
  return kind == RecordKind::Retire ? h->pageSize : h->pageSize - kRetireRoom;
}

// Bytes the live objects may take: the pages outside the reserve, less room
// for one more record of the largest size, so that any stored object can
// always be rewritten (its old record stays until the new one is written).
uint32_t capacity(const nvm3_Handle_t *h) {
  uint32_t usable = 0;
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    if (h->pageSeq[page] != kPageUnusable) ++usable;
  }
  const uint32_t rewrite_room = record_footprint(NVM3_MAX_OBJECT_SIZE);
  if (usable <= kReservePages) return 0;
  uint32_t pages_bytes = (usable - kReservePages) * (h->pageSize - kPageHeaderSize - kRetireRoom);
  return pages_bytes > rewrite_room ? pages_bytes - rewrite_room : 0;
}

// Starts a new active page. Writes keep the reserve; reclamation and
// erase-all may use it.
Ecode_t open_page(nvm3_Handle_t *h, PageKind kind, bool use_reserve) {
  uint32_t reserve = use_reserve ? 0 : kReservePages;
  if (h->erasedPages <= reserve) return ECODE_NVM3_ERR_STORAGE_FULL;
  // Take the erased page that follows the active one, so that wear goes
  // round the region.
  uint32_t start = h->activePage == kNoPage ? 0 : h->activePage + 1;
  uint32_t page = kNoPage;
  for (uint32_t i = 0; i < h->pageCount && page == kNoPage; ++i) {
    uint32_t candidate = (start + i) % h->pageCount;
    if (h->pageSeq[candidate] == kPageErased) page = candidate;
  }
  if (page == kNoPage) return ECODE_NVM3_ERR_STORAGE_FULL;
  uint8_t raw[kPageHeaderSize];
  encode_page_header(h->lastSeq + 1, kind, raw);
  Ecode_t status = flash_program(h, page_address(h, page), raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  h->lastSeq += 1;
  h->pageSeq[page] = h->lastSeq;
  --h->erasedPages;
  h->activePage = page;
  h->writeOffset = kPageHeaderSize;
  return ECODE_NVM3_OK;
}

// Appends one record at the head of the log, in a new Log page when the
// active page is full and `may_open_page`. Its data comes from `data` or,
// when that is null, is copied from the record at `copy_from`.
Ecode_t append(nvm3_Handle_t *h, const RecordHeader &header, const void *data, uint32_t copy_from,
               bool may_open_page, uint32_t *address_out) {
  uint32_t footprint = record_footprint(header.length);
  if (h->activePage == kNoPage || h->writeOffset + footprint > page_limit(h, header.kind)) {
    if (!may_open_page) return ECODE_NVM3_ERR_STORAGE_FULL;
    Ecode_t status = open_page(h, PageKind::Log, false);
    if (status != ECODE_NVM3_OK) return status;
  }
  uint32_t address = page_address(h, h->activePage) + h->writeOffset;
  uint8_t raw[kRecordHeaderSize];
  encode_record_header(header, raw);
  // From here on the space is taken whatever happens.
  h->writeOffset += footprint;
  Ecode_t status = flash_program(h, address, raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  if (data != nullptr) {
    status = flash_program(h, address + kRecordHeaderSize, data, header.length);
  } else {
    uint8_t chunk[kChunk];
    uint32_t crc = kCrc32Start;
    for (uint32_t done = 0; done < header.length && status == ECODE_NVM3_OK; done += kChunk) {
      uint32_t n = header.length - done < kChunk ? header.length - done : kChunk;
      status = flash_read(h, copy_from + kRecordHeaderSize + done, chunk, n);
      if (status == ECODE_NVM3_OK) status = flash_program(h, address + kRecordHeaderSize + done, chunk, n);
      crc = crc32_update(crc, chunk, n);
    }
    if (status == ECODE_NVM3_OK && crc32_finish(crc) != header.data_crc) {
      // The source changed under us; the copy is dead and the scan decides.
      h->needsRescan = true;
      status = ECODE_NVM3_ERR_READ_FAILED;
    }
  }
  if (status != ECODE_NVM3_OK) return status;
  *address_out = address;
  return ECODE_NVM3_OK;
}

Ecode_t append_retire(nvm3_Handle_t *h, uint32_t through_seq) {
  RecordHeader retire = {through_seq, 0, RecordKind::Retire, crc32_finish(kCrc32Start)};
  uint32_t ignored = 0;
  static const uint8_t kNoData = 0;
  return append(h, retire, &kNoData, 0, false, &ignored);
}

// Copies the records of `victim` that the index points at into the active
// (Reclaim) page, and points the index at the copies.
Ecode_t copy_live_records(nvm3_Handle_t *h, uint32_t victim) {
  Step s;
  for (uint32_t offset = kPageHeaderSize;; offset = s.next) {
    Ecode_t status = step(h, victim, offset, &s);
    if (status != ECODE_NVM3_OK) return status;
    if (s.what == Step::End) return ECODE_NVM3_OK;
    if (s.what != Step::Record || !s.intact || !holds_object(s.header.kind)) continue;
    uint32_t source = page_address(h, victim) + offset;
    nvm3_IndexEntry_t *entry = index_find(h, s.header.key);
    if (entry == nullptr || entry->address != source) continue;  // superseded
    uint32_t copy = 0;
    status = append(h, s.header, nullptr, source, false, &copy);
    if (status != ECODE_NVM3_OK) return status;
    entry->address = copy;
  }
}

uint32_t oldest_used_page(const nvm3_Handle_t *h) {
  uint32_t oldest = kNoPage;
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    if (is_used(h, page) && (oldest == kNoPage || h->pageSeq[page] < h->pageSeq[oldest])) oldest = page;
  }
  return oldest;
}


}  // namespace

bool log_reclaim_needed(const nvm3_Handle_t *h) { return h->erasedPages <= kReservePages; }

Ecode_t log_reclaim_oldest(nvm3_Handle_t *h) {
  uint32_t victim = oldest_used_page(h);
  if (victim == kNoPage) return ECODE_NVM3_ERR_STORAGE_FULL;
  Ecode_t status = open_page(h, PageKind::Reclaim, true);
  if (status != ECODE_NVM3_OK) return status;
  status = copy_live_records(h, victim);
  if (status == ECODE_NVM3_OK) status = append_retire(h, h->pageSeq[victim]);
  if (status != ECODE_NVM3_OK) {
    // The unfinished Reclaim page must take no more records, and the index
    // may point at copies in it: the scan erases it and starts over.
    h->needsRescan = true;
    return status;
  }
  return erase_page(h, victim);
}

Ecode_t log_write(nvm3_Handle_t *h, nvm3_ObjectKey_t key, RecordKind kind, const void *data,
                  uint32_t length) {
  const uint32_t footprint = record_footprint(length);
  nvm3_IndexEntry_t *entry = index_find(h, key);
  uint32_t old_footprint = 0;
  if (entry != nullptr) {
    Ecode_t status = footprint_of(h, entry->address, &old_footprint);
    if (status != ECODE_NVM3_OK) return status;
  }
  if (holds_object(kind)) {
    if (entry == nullptr && index_full(h)) return ECODE_NVM3_ERR_STORAGE_FULL;
    if (h->liveBytes - old_footprint + footprint > capacity(h)) return ECODE_NVM3_ERR_STORAGE_FULL;
  }
  // A reclamation takes one page and frees one, and the oldest pages
  // may be wholly live (data that never changes): one turn round the region
  // reaches the pages with dead records, or shows that the record cannot
  // fit. The price of reclaiming oldest first is that long-lived data is
  // copied again on every turn; the gain is a simple, cut-safe order.
  bool room = false;
  for (uint32_t turn = 0; turn <= h->pageCount && !room; ++turn) {
    room = (h->activePage != kNoPage && h->writeOffset + footprint <= page_limit(h, kind)) ||
           h->erasedPages > kReservePages;
    if (!room) {
      Ecode_t status = log_reclaim_oldest(h);
      if (status != ECODE_NVM3_OK) return status;
    }
  }
  if (!room) return ECODE_NVM3_ERR_STORAGE_FULL;

  uint32_t crc = crc32_finish(crc32_update(kCrc32Start, data, length));
  RecordHeader header = {key, static_cast<uint16_t>(length), kind, crc};
  uint32_t address = 0;
  Ecode_t status = append(h, header, data, 0, true, &address);
  if (status != ECODE_NVM3_OK) return status;
  if (holds_object(kind)) {
    index_put(h, key, address);  // cannot fail: checked above
    h->liveBytes += footprint;
  } else {
    index_remove(h, key);
  }
  h->liveBytes -= old_footprint;
  return ECODE_NVM3_OK;
}

Ecode_t log_erase_all(nvm3_Handle_t *h) {
  if (h->erasedPages > 0) {
    // One Retire record in a fresh page kills every older page at once; the
    // scan then erases them.
    uint32_t through = h->lastSeq;
    Ecode_t status = open_page(h, PageKind::Log, true);
    if (status == ECODE_NVM3_OK) status = append_retire(h, through);
    if (status != ECODE_NVM3_OK) return status;
    return log_scan(h);
  }
  // No page to hold the Retire record (only when erases have failed and
  // left pages unusable): erase oldest first, so that a cut leaves the
  // newest records rather than older ones.
  for (uint32_t page = oldest_used_page(h); page != kNoPage; page = oldest_used_page(h)) {
    Ecode_t status = erase_page(h, page);
    if (status != ECODE_NVM3_OK) return status;
  }
  return log_scan(h);
}

}  // namespace nvm3_internal
