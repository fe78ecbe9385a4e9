/*
 * Wraps the flash driver for the log and the scan, turning its statuses into NVM3 codes and
 * recording failures in the handle. Programs and erases pass through here so that needsRescan,
 * pageSeq and erasedPages follow what happened on the chip. The record walk is driven by the
 * caller: it starts behind the page header and passes each step's next offset back in until End or
 * an error.
 */
#include "nvm3_page.h"

#include "flash_driver.h"

namespace nvm3_internal {
namespace {

Ecode_t data_crc(nvm3_Handle_t *h, uint32_t address, uint32_t length, uint32_t *crc) {
  uint8_t chunk[kChunk];
  uint32_t state = kCrc32Start;
  // Reads in pieces to bound the stack buffer: 150 bytes go as 64, 64 and 22.
  for (uint32_t done = 0; done < length; done += kChunk) {
    uint32_t n = length - done < kChunk ? length - done : kChunk;
    Ecode_t status = flash_read(h, address + done, chunk, n);
    if (status != ECODE_NVM3_OK) return status;
    state = crc32_update(state, chunk, n);
  }
  *crc = crc32_finish(state);
  return ECODE_NVM3_OK;
}

}  // namespace

uint32_t page_address(const nvm3_Handle_t *h, uint32_t page) {
  return h->init.nvmAdr + page * h->pageSize;
}

bool is_used(const nvm3_Handle_t *h, uint32_t page) {
  return h->pageSeq[page] != kPageErased && h->pageSeq[page] != kPageUnusable;
}

Ecode_t flash_read(nvm3_Handle_t *h, uint32_t address, void *data, uint32_t length) {
  return h->init.flash->read(address, data, length) == FlashStatus::Ok ? ECODE_NVM3_OK
                                                                        : ECODE_NVM3_ERR_READ_FAILED;
}

Ecode_t flash_program(nvm3_Handle_t *h, uint32_t address, const void *data, uint32_t length) {
  if (h->init.flash->program(address, data, length) == FlashStatus::Ok) return ECODE_NVM3_OK;
  h->needsRescan = true;
  return ECODE_NVM3_ERR_WRITE_FAILED;
}

// Each successful call adds one to erasedPages, so a page already counted as erased must not be
// passed in again.
Ecode_t erase_page(nvm3_Handle_t *h, uint32_t page) {
  FlashStatus status = h->init.flash->erase_sector(page_address(h, page));
  if (status == FlashStatus::Ok) {
    h->pageSeq[page] = kPageErased;
    ++h->erasedPages;
    return ECODE_NVM3_OK;
  }
  h->pageSeq[page] = kPageUnusable;
  // An I/O error is not passed on: the page is marked unusable and the caller carries on with the
  // remaining pages.
  if (status == FlashStatus::IoError) return ECODE_NVM3_OK;
  h->needsRescan = true;
  return ECODE_NVM3_ERR_ERASE_FAILED;
}

Ecode_t page_is_erased(nvm3_Handle_t *h, uint32_t page, uint32_t from, bool *erased) {
  uint8_t chunk[kChunk];
  *erased = false;
  for (uint32_t offset = from; offset < h->pageSize; offset += kChunk) {
    uint32_t n = h->pageSize - offset < kChunk ? h->pageSize - offset : kChunk;
    Ecode_t status = flash_read(h, page_address(h, page) + offset, chunk, n);
    if (status != ECODE_NVM3_OK) return status;
    // Finding a programmed byte is a normal answer, not an error: the status is OK and the flag
    // stays false.
    if (!is_erased(chunk, n)) return ECODE_NVM3_OK;
  }
  *erased = true;
  return ECODE_NVM3_OK;
}


Ecode_t step(nvm3_Handle_t *h, uint32_t page, uint32_t offset, Step *out) {
  out->what = Step::End;
  out->next = offset;
  // Too little room is left for a header, so the walk ends at the page end without reading into
  // the next page.
  if (offset + kRecordHeaderSize > h->pageSize) {
    out->next = h->pageSize;
    return ECODE_NVM3_OK;
  }
  uint8_t raw[kRecordHeaderSize];
  uint32_t address = page_address(h, page) + offset;
  Ecode_t status = flash_read(h, address, raw, sizeof raw);
  // A failed read and an erased header both leave what at End; only the returned status tells them
  // apart, so callers must check it first.
  if (status != ECODE_NVM3_OK || is_erased(raw, sizeof raw)) return status;
  // A header can pass its CRC and still claim more bytes than the page has left; it is skipped
  // like a torn one, which keeps the data read inside the page.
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
  // A data mismatch still yields a Record, because the valid header's length is needed to find the
  // next one. Callers must test intact before using it.
  out->intact = crc == out->header.data_crc;
  // A record of 5 data bytes at offset 16 takes 16 + 8 = 24 bytes, so the next starts at 40.
  out->next = offset + record_footprint(out->header.length);
  return ECODE_NVM3_OK;
}

bool holds_object(RecordKind kind) { return kind == RecordKind::Data || kind == RecordKind::Counter; }

Ecode_t footprint_of(nvm3_Handle_t *h, uint32_t address, uint32_t *footprint) {
  RecordHeader header;
  Ecode_t status = read_record_header(h, address, &header);
  *footprint = status == ECODE_NVM3_OK ? record_footprint(header.length) : 0;
  return status;
}

Ecode_t read_record_header(nvm3_Handle_t *h, uint32_t address, RecordHeader *header) {
  uint8_t raw[kRecordHeaderSize];
  Ecode_t status = flash_read(h, address, raw, sizeof raw);
  if (status != ECODE_NVM3_OK) return status;
  // The index only points at records the scan found valid.
  return decode_record_header(raw, header) ? ECODE_NVM3_OK : ECODE_NVM3_ERR_READ_FAILED;
}

Ecode_t read_record_data(nvm3_Handle_t *h, uint32_t address, uint32_t offset, void *data,
                      uint32_t length) {
  if (length == 0) return ECODE_NVM3_OK;
  return flash_read(h, address + kRecordHeaderSize + offset, data, length);
}

}  // namespace nvm3_internal
