// Flash images corrupted by a fuzz input, for the targets of what boot
// reads from flash. The input is a list of records: a kind byte, a
// little-endian 16-bit offset (taken modulo the image's size) and a length
// byte, then
//   kind 0: that many bytes written over the image;
//   kind 1: that many bytes ANDed in (bits a half-finished program cleared);
//   kind 2: no bytes; 16 × length bytes erased to 0xFF (an erase cut short).
// The kind is taken modulo 3; a last record is cut to the input's end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzz_device {

inline std::vector<uint8_t> patched(std::vector<uint8_t> image, const uint8_t *data, size_t size) {
  size_t at = 0;
  while (!image.empty() && at + 4 <= size) {
    const uint8_t kind = data[at] % 3;
    const size_t offset = (data[at + 1] | (data[at + 2] << 8)) % image.size();
    const size_t length = data[at + 3];
    at += 4;
    if (kind == 2) {
      memset(&image[offset], 0xFF, std::min(length * 16, image.size() - offset));
      continue;
    }
    const size_t n = std::min({length, size - at, image.size() - offset});
    for (size_t i = 0; i < n; ++i) image[offset + i] = kind == 0 ? data[at + i] : image[offset + i] & data[at + i];
    at += n;
  }
  return image;
}

}  // namespace fuzz_device
