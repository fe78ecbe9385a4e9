// Channel 3: the input is a sequence of host frames (see frame_stream.h);
// every frame goes to the status-lights channel whatever its channel byte,
// through the link into the running service. After each input an Off
// command ends whatever preset runs, so the heap must be back where it was.
#include "frame_stream.h"
#include "fuzz_device.h"
#include "intercom.h"
#include "status_lights.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace {

void setup() {
  VunoThread *thread = vuno_thread_alloc_service("StatusLightsSrv", 1024, status_lights_srv, nullptr);
  vuno_thread_set_appid(thread, "status_lights");
  vuno_thread_start(thread);
  (void)vuno_record_open("status_lights");
  fuzz_device::host_sends({{IntercomChannelIdStatusLights, {StatusLightsCommandIdRunPreset, 0, 0, 0, 0, 0}}});
}

void one_input(const uint8_t *data, size_t size) {
  std::vector<fuzz_device::HostFrame> frames = fuzz_device::cut_frames(data, size, 8);
  for (fuzz_device::HostFrame &frame : frames) frame.channel = IntercomChannelIdStatusLights;
  fuzz_device::host_sends(frames);
  fuzz_device::settle(40);  // a few steps of whatever preset runs
  fuzz_device::host_sends({{IntercomChannelIdStatusLights, {StatusLightsCommandIdRunPreset, 0, 0, 0, 0, 0}}});
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  return fuzz_device::main(argc, argv, target);
}
