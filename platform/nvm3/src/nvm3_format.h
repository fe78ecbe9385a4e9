// How an NVM3 instance lays out its flash region.
//
// The region is a log of pages, one flash sector each. A page in use starts
// with a page header holding its sequence number; pages are filled in
// sequence order and a page is never written again until it is erased.
// Records follow the page header, 4-byte aligned:
//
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
// Space: live objects may fill the pages outside the reserve less one
// largest record, so that every stored object can be rewritten even when
// the store is full. Writes keep kReservePages erased pages back. When a
// write needs a new page and none may be taken, the oldest page is
// reclaimed: its live records are copied to the head of the log, a Retire
// record for it is written and it is erased. The last 16 bytes of every
// page are kept for that Retire record, so one reclamation never takes more
// than one new page. Reclamation may use the reserve; keeping two pages
// (not one) lets a reclamation cut short by the power finish after the next
// open even when its first copies were lost.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nvm3_internal {

inline constexpr uint32_t kPageMagic = 0x334D564Eu;  // "NVM3" in flash order
inline constexpr uint32_t kPageFormat = 1u;
inline constexpr uint32_t kPageHeaderSize = 16u;
inline constexpr uint32_t kRecordHeaderSize = 16u;
inline constexpr uint32_t kMinPageSize = 4096u;
inline constexpr uint32_t kMinPages = 3u;
inline constexpr uint32_t kReservePages = 2u;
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

void encode_page_header(uint32_t seq, uint8_t out[kPageHeaderSize]);
// The page's sequence number, or 0 when the header is not valid.
uint32_t decode_page_header(const uint8_t in[kPageHeaderSize]);

void encode_record_header(const RecordHeader &header, uint8_t out[kRecordHeaderSize]);
// True when the header's CRC and kind are valid.
bool decode_record_header(const uint8_t in[kRecordHeaderSize], RecordHeader *header);

bool is_erased(const uint8_t *bytes, size_t length);

}  // namespace nvm3_internal
