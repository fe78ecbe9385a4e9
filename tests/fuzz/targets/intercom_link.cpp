// The host link end to end: the input is a sequence of host frames (see
// frame_stream.h) on any channel number, sent through the world's USART0
// line into the running link: the UART and its DMA, the receive thread,
// the check, the channels (0 has a receiver, 9 and 10 are open without
// one, the others are not open), the meta channel and unknown channels.
// After each input a frame on channel 0 must still arrive: the device
// keeps serving.
#include <string>

#include "frame_stream.h"
#include "fuzz_device.h"

namespace {

size_t probes = 0;
size_t other = 0;

void on_input_channel(const uint8_t *payload, size_t size, void *) {
  if (size == 1 && payload[0] == 0xA5) {
    ++probes;
  } else {
    ++other;
  }
}

void setup() {
  intercom_channel_open(fuzz_device::link(), 0, on_input_channel, nullptr);
  intercom_channel_open(fuzz_device::link(), 9, nullptr, nullptr);
  intercom_channel_open(fuzz_device::link(), 10, nullptr, nullptr);
}

void one_input(const uint8_t *data, size_t size) {
  std::vector<fuzz_device::HostFrame> frames = fuzz_device::cut_frames(data, size, 16);
  frames.push_back({0, {0xA5}});
  const size_t before = probes;
  fuzz_device::host_sends(frames);
  if (probes != before + 1) fuzz_device::fault("the probe frame on channel 0 did not arrive");
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  return fuzz_device::main(argc, argv, target);
}
