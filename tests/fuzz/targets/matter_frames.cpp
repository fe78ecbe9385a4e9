// Channel 8, the Matter service: the input is a sequence of host frames
// (see frame_stream.h), all sent on channel 8 to the service on a
// provisioned device (the factory's key store with its attestation chain)
// whose stack has started after the host's Initialization: switch states,
// start-up modes, commissioning, factory resets, a second Initialization,
// frames of other types and sizes.
//
// After each input the service must still serve: a Commission frame is
// answered with the device's pairing codes, and the link stays Ok; repeats
// of the input must come to leave the firmware heap as they found it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frame_stream.h"
#include "fuzz_device.h"
#include "intercom.h"
#include "matter_device.h"
#include "matter_srv.h"
#include "services_fixture.h"
#include "vuno/record.h"
#include "vuno/state.h"

namespace {

constexpr uint32_t kAnswerLimitMs = 5000;
char folder[] = "/tmp/fuzz_matter_frames.XXXXXX";

void probe() {
  const size_t codes = matter_device::count_of(MatterIntercomFrameTypePairingCodes);
  if (!services_test::send(matter_device::kChannel, matter_device::frame(MatterIntercomFrameTypeCommission))) {
    fuzz_device::fault("the engine refused");
  }
  if (!matter_device::wait_for(MatterIntercomFrameTypePairingCodes, codes + 1, kAnswerLimitMs)) {
    fuzz_device::fault("Commission was not answered");
  }
  const services_test::Bytes answer =
      matter_device::frames_of(services_test::received(matter_device::kChannel), MatterIntercomFrameTypePairingCodes)
          .back();
  if (answer.size() != MATTER_INTERCOM_FRAME_SIZE || answer[2] != 1) fuzz_device::fault("no pairing codes");
  IntercomStatus status;
  vuno_state_get(intercom_get_state(static_cast<Intercom *>(vuno_record_open("intercom"))), &status);
  if (status != IntercomStatusOk) fuzz_device::fault("the host link left Ok");
}

void run_frames(const std::vector<fuzz_device::HostFrame> &frames) {
  for (const fuzz_device::HostFrame &frame : frames) {
    if (!services_test::send(matter_device::kChannel, frame.payload)) fuzz_device::fault("the engine refused");
  }
  probe();
}

void one_input(const uint8_t *data, size_t size) {
  const std::vector<fuzz_device::HostFrame> frames = fuzz_device::cut_frames(data, size, 8);
  fuzz_device::heap_steady([&] { run_frames(frames); }, kAnswerLimitMs);
}

}  // namespace

int main(int argc, char **argv) {
  static matter_device::Boot boot;
  std::string error;
  if (mkdtemp(folder) == nullptr || !services_test::provision_into(folder, &boot.setup, &error)) {
    fprintf(stderr, "cannot provision the device: %s\n", error.c_str());
    return 1;
  }
  fuzz_device::Target target;
  target.link = false;  // the fixture brings the link up
  // The stack keeps what some frames leave (the window, the start-up
  // mode, a fabric table emptied by a reset): repeats judge the heap.
  target.check_heap = false;
  // The flash holds the provisioned image once the device runs.
  target.setup = [] { std::filesystem::remove_all(folder); };
  target.one_input = one_input;
  target.run = [](const std::function<void()> &body) {
    const services_test::Outcome out = matter_device::run_device(body, boot);
    link_test::Outcome outcome;
    outcome.result = out.result;
    outcome.log = out.log;
    return outcome;
  };
  return fuzz_device::main(argc, argv, target);
}
