#include "toolbox/crc32.h"

namespace {

// The CRC of each nibble value: the table of the four-bit-at-a-time loop.
constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr uint32_t nibble_crc(uint32_t nibble) {
  uint32_t crc = nibble;
  for (int bit = 0; bit < 4; ++bit) {
    crc = (crc & 1u) ? (crc >> 1) ^ kPolynomial : crc >> 1;
  }
  return crc;
}

constexpr uint32_t kNibbleTable[16] = {
    nibble_crc(0),  nibble_crc(1),  nibble_crc(2),  nibble_crc(3),
    nibble_crc(4),  nibble_crc(5),  nibble_crc(6),  nibble_crc(7),
    nibble_crc(8),  nibble_crc(9),  nibble_crc(10), nibble_crc(11),
    nibble_crc(12), nibble_crc(13), nibble_crc(14), nibble_crc(15),
};

}  // namespace

extern "C" uint32_t crc32_calc_buffer(uint32_t crc, const void* buffer, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    crc = (crc >> 4) ^ kNibbleTable[crc & 0x0Fu];
    crc = (crc >> 4) ^ kNibbleTable[crc & 0x0Fu];
  }
  return ~crc;
}
