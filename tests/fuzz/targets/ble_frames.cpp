// Channel 5, the BLE service: the input is a sequence of host frames (see
// frame_stream.h), all sent on channel 5 (system frames: Init, Enable,
// status, rename, forget; service frames: a mirrored service's Init, values,
// updates), to the service brought up as the host does it (Init, the four
// services, Enable) with the world's air beside it and no central.
//
// The device's frames go to the host's script as they come, as the host
// would take them. After each input the service must still answer
// GetStatus and the link stay Ok; repeats of the input must come to leave
// the firmware heap as they found it.
#include <string>

#include "frame_stream.h"
#include "fuzz_ble.h"
#include "fuzz_device.h"

namespace {

void run_frames(const std::vector<fuzz_device::HostFrame> &frames) {
  size_t served = 0;  // the history starts with each input
  link_test::forget_history();
  for (const fuzz_device::HostFrame &frame : frames) {
    ble_test::send_raw(frame.payload);
    fuzz_device::settle(2);
    (void)ble_test::serve_host(fuzz_device::ble_world(), &served);
  }
  fuzz_device::ble_still_serves(&served);
}

void one_input(const uint8_t *data, size_t size) {
  const std::vector<fuzz_device::HostFrame> frames = fuzz_device::cut_frames(data, size, 8);
  fuzz_device::heap_steady([&] { run_frames(frames); }, 3000);
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.link = false;
  target.check_heap = false;
  target.one_input = one_input;
  target.run = fuzz_device::on_ble();
  return fuzz_device::main(argc, argv, target);
}
