// CRC-16 of the host link's frames: polynomial 0x0007, initial value 0,
// most significant bit first, no reflection, no final XOR.
#pragma once

#include <cstdint>
#include <span>

namespace host_intercom {

// Continues `crc` over `data`; start with 0. "123456789" gives 0xEF6F.
// Thread-safe (pure function).
uint16_t crc16(std::span<const uint8_t> data, uint16_t crc = 0);

}  // namespace host_intercom
