// How an NVM3 instance lays out its flash region.
//
// The region is a log of pages, one flash sector each. A page in use starts
// with a page header holding its sequence number; pages are filled in
// sequence order and a page is never written again until it is erased.
// Records follow the page header, 4-byte aligned:
//
//   page header (16 bytes):   magic u32, sequence u32, PageKind u32,
//                             header CRC u32 (over bytes 0-11)
//   record header (16 bytes): key u32, length u16, kind u8, 0 u8,
//                             data CRC u32, header CRC u32 (over bytes 0-11)
//   data (length bytes), then erased padding to the next multiple of 4
//
// All words are little-endian. The newest valid record of a key (highest
// page sequence, then highest offset) is the object's value; a Deleted
// record ends the object. A Retire record (key = a page sequence number,
// no data) says that every page up to that sequence number is dead: it is
// written before dead pages are erased, so a page whose erase was cut short
// can never bring old records back.
//
// Power cuts: a record is programmed header first, data second, each in
// address order. So a header that is neither erased nor valid was cut short
// and nothing of its data was written: the next record starts 16 bytes on.
// A valid header whose data fails its CRC was cut short during the data:
// the next record starts behind the data. An erased header ends the page's
// records; a valid header is never all 0xFF because `kind` never is.
//
// Reclamation: when a write needs a new page and none may be taken, the
// oldest page is reclaimed. A fresh page is opened as a Reclaim page, the
// oldest page's live records are copied into it, then a Retire record for
// the oldest page is written, and the oldest page is erased. A Reclaim page
// counts only once its Retire record is there: if the power fails before,
// the next open erases it and the store is as it was, so repeated cuts can
// neither lose data nor use up erased pages. The copies always fit: records
// end 16 bytes before the end of a page (room for the Retire record), so a
// page's live records plus a Retire record fit in an empty page.
//
// Erase-all opens a fresh page holding one Retire record for every page
// before it, then erases them: a cut leaves all objects or none.
//
// Space: writes keep kReservePages erased pages back for reclamation. Live
// objects may fill the other pages less room for one largest record, so
// that every stored object can be rewritten even when the store is full.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nvm3_internal {

inline constexpr uint32_t kPageMagic = 0x334D564Eu;  // "NVM3" in flash order
// The page header's third word: what the page is.
enum class PageKind : uint32_t {
  Log = 1,      // records in log order
  Reclaim = 2,  // copies from the oldest page, valid once retired
};
inline constexpr uint32_t kPageHeaderSize = 16u;
inline constexpr uint32_t kRecordHeaderSize = 16u;
inline constexpr uint32_t kMinPageSize = 4096u;
inline constexpr uint32_t kMinPages = 3u;
inline constexpr uint32_t kReservePages = 1u;
// The end of every page kept for a Retire record (its footprint).
inline constexpr uint32_t kRetireRoom = kRecordHeaderSize;

// pageSeq values of pages not in use.
inline constexpr uint32_t kPageErased = 0u;
inline constexpr uint32_t kPageUnusable = 0xFFFFFFFFu;  // an erase failed

enum class RecordKind : uint8_t {
  Data = 0xD0,
  Counter = 0xC0,
  Deleted = 0xB0,
  Retire = 0xA0,
};

struct RecordHeader {
  uint32_t key;
  uint16_t length;
  RecordKind kind;
  uint32_t data_crc;
};

// Flash taken by a record of `length` data bytes.
constexpr uint32_t record_footprint(uint32_t length) {
  return kRecordHeaderSize + ((length + 3u) & ~3u);
}

uint32_t crc32_update(uint32_t crc, const void *data, size_t length);
inline constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;
inline uint32_t crc32_finish(uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

void encode_page_header(uint32_t seq, PageKind kind, uint8_t out[kPageHeaderSize]);
// The page's sequence number and kind, or 0 when the header is not valid.
uint32_t decode_page_header(const uint8_t in[kPageHeaderSize], PageKind *kind);

void encode_record_header(const RecordHeader &header, uint8_t out[kRecordHeaderSize]);
// True when the header's CRC and kind are valid.
bool decode_record_header(const uint8_t in[kRecordHeaderSize], RecordHeader *header);

bool is_erased(const uint8_t *bytes, size_t length);

}  // namespace nvm3_internal
