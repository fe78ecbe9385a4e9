/*
 * Converts page and record headers between structs and their little-endian flash bytes, and
 * supplies the CRC that guards headers and data alike. Both encoders fill the first 12 bytes, then
 * store a CRC over them in the last word; the decoders recompute it before they hand out any
 * field. Nothing here touches the flash or keeps state, so callers read and program the raw bytes
 * themselves.
 */
#include "nvm3_format.h"

namespace nvm3_internal {
namespace {

// CRC-32 (IEEE 802.3, reflected), table built at compile time.
struct CrcTable {
  uint32_t entry[256];
  constexpr CrcTable() : entry() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // Eight shifts, one for each bit of the index. For i = 128, seven plain shifts bring c to 1,
      // and the eighth shifts it to 0 and leaves 0xEDB88320.
      for (int bit = 0; bit < 8; ++bit) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      entry[i] = c;
    }
  }
};
constexpr CrcTable kCrcTable;

void put32(uint8_t *out, uint32_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t get32(const uint8_t *in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

uint32_t crc_of(const uint8_t *bytes, size_t length) {
  return crc32_finish(crc32_update(kCrc32Start, bytes, length));
}

bool is_known_kind(uint8_t kind) {
  return kind == static_cast<uint8_t>(RecordKind::Data) ||
         kind == static_cast<uint8_t>(RecordKind::Counter) ||
         kind == static_cast<uint8_t>(RecordKind::Deleted) ||
         kind == static_cast<uint8_t>(RecordKind::Retire);
}

}  // namespace

// Returns the running state, not the final CRC, so data can be fed in chunks: start from
// kCrc32Start, pass each result back in, and call crc32_finish once at the end.
uint32_t crc32_update(uint32_t crc, const void *data, size_t length) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < length; ++i) crc = kCrcTable.entry[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return crc;
}

void encode_page_header(uint32_t seq, PageKind kind, uint8_t out[kPageHeaderSize]) {
  put32(out, kPageMagic);
  put32(out + 4, seq);
  put32(out + 8, static_cast<uint32_t>(kind));
  put32(out + 12, crc_of(out, 12));
}

uint32_t decode_page_header(const uint8_t in[kPageHeaderSize], PageKind *kind) {
  const uint32_t word = get32(in + 8);
  if (get32(in) != kPageMagic || get32(in + 12) != crc_of(in, 12)) return 0;
  if (word != static_cast<uint32_t>(PageKind::Log) && word != static_cast<uint32_t>(PageKind::Reclaim)) return 0;
  *kind = static_cast<PageKind>(word);
  // A stored sequence of 0xFFFFFFFF would read as the kPageUnusable mark in pageSeq, so it counts
  // as an invalid header.
  uint32_t seq = get32(in + 4);
  return seq == kPageUnusable ? 0 : seq;
}

void encode_record_header(const RecordHeader &header, uint8_t out[kRecordHeaderSize]) {
  put32(out, header.key);
  out[4] = static_cast<uint8_t>(header.length);
  out[5] = static_cast<uint8_t>(header.length >> 8);
  out[6] = static_cast<uint8_t>(header.kind);
  out[7] = 0;
  put32(out + 8, header.data_crc);
  put32(out + 12, crc_of(out, 12));
}

bool decode_record_header(const uint8_t in[kRecordHeaderSize], RecordHeader *header) {
  if (get32(in + 12) != crc_of(in, 12) || !is_known_kind(in[6]) || in[7] != 0) return false;
  header->key = get32(in);
  // Low byte first: bytes 0x34, 0x01 give 0x0134, or 308.
  header->length = static_cast<uint16_t>(in[4] | in[5] << 8);
  header->kind = static_cast<RecordKind>(in[6]);
  header->data_crc = get32(in + 8);
  return true;
}

bool is_erased(const uint8_t *bytes, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] != 0xFF) return false;
  }
  return true;
}

}  // namespace nvm3_internal
