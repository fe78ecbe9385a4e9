// The frame CRC (polynomial 0x0007, initial 0, no reflection) by the fastest
// plain means we know, for the floors of the receive benchmarks: the host's
// and the firmware's paths are both measured against this one. A table is
// kept beside it, so a benchmark can show which is faster in the same run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bench {

// Folds each byte in with two shifts (x^16 is x^2 + x + 1 modulo the
// polynomial). Thread-safe.
inline uint16_t crc16_fold(const uint8_t *data, size_t size) {
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const unsigned t = (crc >> 8) ^ data[i];
    crc = static_cast<uint16_t>((crc << 8) ^ t ^ (t << 1) ^ (t << 2));
  }
  return crc;
}

// The same CRC through a 256-entry table. Thread-safe.
inline uint16_t crc16_table(const uint8_t *data, size_t size) {
  static constexpr std::array<uint16_t, 256> kTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned t = 0; t < 256; ++t) table[t] = static_cast<uint16_t>(t ^ (t << 1) ^ (t << 2));
    return table;
  }();
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kTable[(crc >> 8) ^ data[i]]);
  return crc;
}

}  // namespace bench
