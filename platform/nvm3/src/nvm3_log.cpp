#include "nvm3_log.h"

#include "flash_driver.h"
#include "nvm3_index.h"

namespace nvm3_internal {
namespace {

constexpr uint32_t kNoPage = NVM3_MAX_PAGES;
// Bytes moved per flash call when checking or copying data: small enough
// for the stack of the threads that call NVM3.
constexpr uint32_t kChunk = 64;

uint32_t page_address(const nvm3_Handle_t *h, uint32_t page) {
  return h->init.nvmAdr + page * h->pageSize;
}

bool is_used(const nvm3_Handle_t *h, uint32_t page) {
  return h->pageSeq[page] != kPageErased && h->pageSeq[page] != kPageUnusable;
}

Ecode_t read(nvm3_Handle_t *h, uint32_t address, void *data, uint32_t length) {
  return h->init.flash->read(address, data, length) == FlashStatus::Ok ? ECODE_NVM3_OK
                                                                        : ECODE_NVM3_ERR_READ_FAILED;
}

// A failed program may have left part of its bytes behind; the next call
// rebuilds the state from what the flash holds.
Ecode_t program(nvm3_Handle_t *h, uint32_t address, const void *data, uint32_t length) {
  if (h->init.flash->program(address, data, length) == FlashStatus::Ok) return ECODE_NVM3_OK;
  h->needsRescan = true;
  return ECODE_NVM3_ERR_WRITE_FAILED;
}

// Erases a page that holds nothing live. A device error leaves the page out
// of use until a later scan manages to erase it; a power cut stops.
Ecode_t erase_page(nvm3_Handle_t *h, uint32_t page) {
  FlashStatus status = h->init.flash->erase_sector(page_address(h, page));
  if (status == FlashStatus::Ok) {
    h->pageSeq[page] = kPageErased;
    ++h->erasedPages;
    return ECODE_NVM3_OK;
  }
  h->pageSeq[page] = kPageUnusable;
  if (status == FlashStatus::IoError) return ECODE_NVM3_OK;
  h->needsRescan = true;
  return ECODE_NVM3_ERR_ERASE_FAILED;
}

Ecode_t page_is_erased(nvm3_Handle_t *h, uint32_t page, uint32_t from, bool *erased) {
  uint8_t chunk[kChunk];
  *erased = false;
  for (uint32_t offset = from; offset < h->pageSize; offset += kChunk) {
    uint32_t n = h->pageSize - offset < kChunk ? h->pageSize - offset : kChunk;
    Ecode_t status = read(h, page_address(h, page) + offset, chunk, n);
    if (status != ECODE_NVM3_OK) return status;
    if (!is_erased(chunk, n)) return ECODE_NVM3_OK;
  }
  *erased = true;
  return ECODE_NVM3_OK;
}

Ecode_t data_crc(nvm3_Handle_t *h, uint32_t address, uint32_t length, uint32_t *crc) {
  uint8_t chunk[kChunk];
  uint32_t state = kCrc32Start;
  for (uint32_t done = 0; done < length; done += kChunk) {
    uint32_t n = length - done < kChunk ? length - done : kChunk;
    Ecode_t status = read(h, address + done, chunk, n);
    if (status != ECODE_NVM3_OK) return status;
    state = crc32_update(state, chunk, n);
  }
  *crc = crc32_finish(state);
  return ECODE_NVM3_OK;
}

// One step through a page's records (rules in nvm3_format.h).
struct Step {
  enum { End, Skip, Record } what;
  RecordHeader header;
  bool intact;      // Record: the data matches its CRC
  uint32_t next;    // offset of the following record (End: of free space)
};

Ecode_t step(nvm3_Handle_t *h, uint32_t page, uint32_t offset, Step *out) {
  out->what = Step::End;
  out->next = offset;
  if (offset + kRecordHeaderSize > h->pageSize) {
    out->next = h->pageSize;
    return ECODE_NVM3_OK;
  }
  uint8_t raw[kRecordHeaderSize];
  uint32_t address = page_address(h, page) + offset;
  Ecode_t status = read(h, address, raw, sizeof raw);
  if (status != ECODE_NVM3_OK || is_erased(raw, sizeof raw)) return status;
  if (!decode_record_header(raw, &out->header) ||
      offset + record_footprint(out->header.length) > h->pageSize) {
    out->what = Step::Skip;
    out->next = offset + kRecordHeaderSize;
    return ECODE_NVM3_OK;
  }
  uint32_t crc = 0;
  status = data_crc(h, address + kRecordHeaderSize, out->header.length, &crc);
  if (status != ECODE_NVM3_OK) return status;
  out->what = Step::Record;
  out->intact = crc == out->header.data_crc;
  out->next = offset + record_footprint(out->header.length);
  return ECODE_NVM3_OK;
}

bool holds_object(RecordKind kind) { return kind == RecordKind::Data || kind == RecordKind::Counter; }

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
  Ecode_t status = program(h, page_address(h, page), raw, sizeof raw);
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
  Ecode_t status = program(h, address, raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  if (data != nullptr) {
    status = program(h, address + kRecordHeaderSize, data, header.length);
  } else {
    uint8_t chunk[kChunk];
    uint32_t crc = kCrc32Start;
    for (uint32_t done = 0; done < header.length && status == ECODE_NVM3_OK; done += kChunk) {
      uint32_t n = header.length - done < kChunk ? header.length - done : kChunk;
      status = read(h, copy_from + kRecordHeaderSize + done, chunk, n);
      if (status == ECODE_NVM3_OK) status = program(h, address + kRecordHeaderSize + done, chunk, n);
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

Ecode_t footprint_of(nvm3_Handle_t *h, uint32_t address, uint32_t *footprint) {
  RecordHeader header;
  Ecode_t status = log_read_header(h, address, &header);
  *footprint = status == ECODE_NVM3_OK ? record_footprint(header.length) : 0;
  return status;
}

// Scan pass: the highest page sequence that a Retire record has retired,
// and which Reclaim pages were completed (hold a Retire record).
Ecode_t find_retired(nvm3_Handle_t *h, bool *completed, uint32_t *retired) {
  *retired = 0;
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    completed[page] = false;
    if (!is_used(h, page)) continue;
    Step s;
    for (uint32_t offset = kPageHeaderSize;; offset = s.next) {
      Ecode_t status = step(h, page, offset, &s);
      if (status != ECODE_NVM3_OK) return status;
      if (s.what == Step::End) break;
      if (s.what == Step::Record && s.intact && s.header.kind == RecordKind::Retire) {
        completed[page] = true;
        if (s.header.key > *retired) *retired = s.header.key;
      }
    }
  }
  return ECODE_NVM3_OK;
}

// Scan pass: replays the records of the pages in use, oldest page first.
Ecode_t replay(nvm3_Handle_t *h) {
  uint32_t order[NVM3_MAX_PAGES];
  uint32_t used = 0;
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    if (!is_used(h, page)) continue;
    uint32_t at = used++;
    while (at > 0 && h->pageSeq[order[at - 1]] > h->pageSeq[page]) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = page;
  }
  for (uint32_t i = 0; i < used; ++i) {
    uint32_t page = order[i];
    Step s;
    for (uint32_t offset = kPageHeaderSize;; offset = s.next) {
      Ecode_t status = step(h, page, offset, &s);
      if (status != ECODE_NVM3_OK) return status;
      if (s.what == Step::End) break;
      if (s.what != Step::Record || !s.intact) continue;
      if (holds_object(s.header.kind)) {
        // More live objects than the index holds: opened with a smaller
        // index than the one that wrote them.
        if (!index_put(h, s.header.key, page_address(h, page) + offset)) return ECODE_NVM3_ERR_PARAMETER;
      } else if (s.header.kind == RecordKind::Deleted) {
        index_remove(h, s.header.key);
      }
    }
    h->activePage = page;
    h->writeOffset = s.next;
  }
  if (h->activePage != kNoPage) {
    // Free space must be erased all the way; if anything else is there,
    // the rest of the page is left alone.
    bool erased = false;
    Ecode_t status = page_is_erased(h, h->activePage, h->writeOffset, &erased);
    if (status != ECODE_NVM3_OK) return status;
    if (!erased) h->writeOffset = h->pageSize;
  }
  return ECODE_NVM3_OK;
}

}  // namespace

Ecode_t log_scan(nvm3_Handle_t *h) {
  h->indexUsed = 0;
  h->liveBytes = 0;
  h->activePage = kNoPage;
  h->writeOffset = 0;
  h->lastSeq = 0;
  h->erasedPages = 0;
  h->needsRescan = true;  // until this scan has finished

  PageKind kinds[NVM3_MAX_PAGES];
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    uint8_t raw[kPageHeaderSize];
    Ecode_t status = read(h, page_address(h, page), raw, sizeof raw);
    if (status != ECODE_NVM3_OK) return status;
    h->pageSeq[page] = decode_page_header(raw, &kinds[page]);
    if (h->pageSeq[page] > h->lastSeq) h->lastSeq = h->pageSeq[page];
  }
  bool completed[NVM3_MAX_PAGES];
  uint32_t retired = 0;
  Ecode_t status = find_retired(h, completed, &retired);
  if (status != ECODE_NVM3_OK) return status;
  if (retired > h->lastSeq) h->lastSeq = retired;

  for (uint32_t page = 0; page < h->pageCount; ++page) {
    const bool unfinished = h->pageSeq[page] != kPageErased && kinds[page] == PageKind::Reclaim &&
                            !completed[page];
    if (h->pageSeq[page] > retired && !unfinished) continue;
    bool erased = false;
    if (h->pageSeq[page] == kPageErased) {
      status = page_is_erased(h, page, 0, &erased);
      if (status != ECODE_NVM3_OK) return status;
    }
    if (erased) {
      ++h->erasedPages;
    } else {
      // Retired, an unfinished reclamation, half erased, or not ours.
      status = erase_page(h, page);
      if (status != ECODE_NVM3_OK) return status;
    }
  }

  status = replay(h);
  if (status != ECODE_NVM3_OK) return status;
  for (size_t i = 0; i < h->indexUsed; ++i) {
    uint32_t footprint = 0;
    status = footprint_of(h, h->init.indexPtr[i].address, &footprint);
    if (status != ECODE_NVM3_OK) return status;
    h->liveBytes += footprint;
  }
  h->needsRescan = false;
  return ECODE_NVM3_OK;
}

Ecode_t log_read_header(nvm3_Handle_t *h, uint32_t address, RecordHeader *header) {
  uint8_t raw[kRecordHeaderSize];
  Ecode_t status = read(h, address, raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  // The index only points at records the scan found valid.
  return decode_record_header(raw, header) ? ECODE_NVM3_OK : ECODE_NVM3_ERR_READ_FAILED;
}

Ecode_t log_read_data(nvm3_Handle_t *h, uint32_t address, uint32_t offset, void *data,
                      uint32_t length) {
  if (length == 0) return ECODE_NVM3_OK;
  return read(h, address + kRecordHeaderSize + offset, data, length);
}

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
