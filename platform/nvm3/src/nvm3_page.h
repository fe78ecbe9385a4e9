// Page-level access for an open instance (layout in nvm3_format.h): flash
// reads and writes that keep the handle's state honest, page erase, and the
// walk through a page's records. Used by the scan and the log.
#pragma once

#include "nvm3.h"
#include "nvm3_format.h"

namespace nvm3_internal {

inline constexpr uint32_t kNoPage = NVM3_MAX_PAGES;
// Bytes moved per flash call when checking or copying data: small enough
// for the stack of the threads that call NVM3.
inline constexpr uint32_t kChunk = 64;

uint32_t page_address(const nvm3_Handle_t *h, uint32_t page);
// The page holds records (it is neither erased nor out of use).
bool is_used(const nvm3_Handle_t *h, uint32_t page);
bool holds_object(RecordKind kind);

Ecode_t flash_read(nvm3_Handle_t *h, uint32_t address, void *data, uint32_t length);
// A failed program may have left part of its bytes behind: it marks the
// handle for a rebuild from flash.
Ecode_t flash_program(nvm3_Handle_t *h, uint32_t address, const void *data, uint32_t length);
// Erases a page that holds nothing live and counts it as erased. A device
// error leaves the page out of use until a later scan manages to erase it;
// a power cut stops with ECODE_NVM3_ERR_ERASE_FAILED.
Ecode_t erase_page(nvm3_Handle_t *h, uint32_t page);
// Whether the page reads 0xFF from `from` to its end.
Ecode_t page_is_erased(nvm3_Handle_t *h, uint32_t page, uint32_t from, bool *erased);

// One step through a page's records (rules in nvm3_format.h).
struct Step {
  enum { End, Skip, Record } what;
  RecordHeader header;
  bool intact;    // Record: the data matches its CRC
  uint32_t next;  // offset of the following record (End: of free space)
};
Ecode_t step(nvm3_Handle_t *h, uint32_t page, uint32_t offset, Step *out);

// Reads the header of the record at `address`.
Ecode_t read_record_header(nvm3_Handle_t *h, uint32_t address, RecordHeader *header);
// Reads `length` data bytes from `offset` of the record at `address`.
Ecode_t read_record_data(nvm3_Handle_t *h, uint32_t address, uint32_t offset, void *data,
                         uint32_t length);
// Flash taken by the record at `address`.
Ecode_t footprint_of(nvm3_Handle_t *h, uint32_t address, uint32_t *footprint);

}  // namespace nvm3_internal
