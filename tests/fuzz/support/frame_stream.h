// Cuts a fuzz input into host frames: each record is a channel byte, a
// little-endian 16-bit length and that many payload bytes (clipped to what
// the input still holds and to a frame's 1019). At most `max_frames`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz_device {

struct HostFrame {
  uint8_t channel;
  std::vector<uint8_t> payload;
};

std::vector<HostFrame> cut_frames(const uint8_t *data, size_t size, size_t max_frames);

// Sends the frames from the host (valid frames, any channel number) and
// lets the device take them all.
void host_sends(const std::vector<HostFrame> &frames);

}  // namespace fuzz_device
