#include "host_intercom/crc16.h"

namespace host_intercom {

// Shifting a byte's worth of the register out multiplies its top byte `t`
// by x^16, which is x^2 + x + 1 modulo the polynomial; t has 8 bits, so the
// product t ^ t<<1 ^ t<<2 has at most 10 and needs no further reduction: no
// table, and faster than one.
uint16_t crc16(std::span<const uint8_t> data, uint16_t crc) {
  for (uint8_t byte : data) {
    const unsigned t = (crc >> 8) ^ byte;
    crc = static_cast<uint16_t>((crc << 8) ^ t ^ (t << 1) ^ (t << 2));
  }
  return crc;
}

}  // namespace host_intercom
