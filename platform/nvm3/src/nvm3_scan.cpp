// Rebuilding an instance's state from its flash region at open and after a
// failed flash operation.
#include "nvm3_index.h"
#include "nvm3_log.h"
#include "nvm3_page.h"

namespace nvm3_internal {
namespace {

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
// Counts the damage it passes over: runs of bytes that are neither intact
// records nor erased, and pages whose records stop before bytes that are
// not erased (nothing the store writes leaves a gap: records are appended
// in address order).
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
    bool in_damage = false;
    for (uint32_t offset = kPageHeaderSize;; offset = s.next) {
      Ecode_t status = step(h, page, offset, &s);
      if (status != ECODE_NVM3_OK) return status;
      if (s.what == Step::End) break;
      const bool damaged = s.what != Step::Record || !s.intact;
      if (damaged && !in_damage) ++h->damagedAreas;
      in_damage = damaged;
      if (damaged) continue;
      if (holds_object(s.header.kind)) {
        // More live objects than the index holds: opened with a smaller
        // index than the one that wrote them.
        if (!index_put(h, s.header.key, page_address(h, page) + offset)) return ECODE_NVM3_ERR_PARAMETER;
      } else if (s.header.kind == RecordKind::Deleted) {
        index_remove(h, s.header.key);
      }
    }
    // Free space must be erased all the way; if anything else is there,
    // it is damage, and in the active page the rest is left alone.
    bool erased = false;
    Ecode_t status = page_is_erased(h, page, s.next, &erased);
    if (status != ECODE_NVM3_OK) return status;
    if (!erased) ++h->damagedAreas;
    h->activePage = page;
    h->writeOffset = erased ? s.next : h->pageSize;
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
  h->damagedPages = 0;
  h->damagedAreas = 0;

  PageKind kinds[NVM3_MAX_PAGES] = {};
  for (uint32_t page = 0; page < h->pageCount; ++page) {
    uint8_t raw[kPageHeaderSize];
    Ecode_t status = flash_read(h, page_address(h, page), raw, sizeof raw);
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
      // Retired, an unfinished reclamation, half erased, or not ours (the
      // last two are damage: no page header the store wrote).
      if (h->pageSeq[page] == kPageErased) ++h->damagedPages;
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

}  // namespace nvm3_internal
