#include "frame_stream.h"

#include "fuzz_device.h"
#include "intercom_frame.h"

namespace fuzz_device {

std::vector<HostFrame> cut_frames(const uint8_t *data, size_t size, size_t max_frames) {
  std::vector<HostFrame> frames;
  size_t at = 0;
  while (at + 3 <= size && frames.size() < max_frames) {
    const uint8_t channel = data[at];
    size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
    at += 3;
    if (length > size - at) length = size - at;
    if (length > INTERCOM_FRAME_DATA_SIZE) length = INTERCOM_FRAME_DATA_SIZE;
    frames.push_back({channel, std::vector<uint8_t>(data + at, data + at + length)});
    at += length;
  }
  return frames;
}

void host_sends(const std::vector<HostFrame> &frames) {
  if (frames.empty()) return;
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) {
    for (const HostFrame &frame : frames) engine.inject_frame(frame.channel, frame.payload);
  });
  // A frame takes about 0.9 ms on the line.
  settle(static_cast<uint32_t>(frames.size()) + 3);
}

}  // namespace fuzz_device
