// Frames on the channels no service receives, among the running services:
// the input is a sequence of host frames (see frame_stream.h) on any
// channel number, with the device-information report open on channel 9
// (it sends and never receives), the key backup on 6 and TLS crypto on 7.
// Frames for 6 and 7 go to 9 and 10 instead (those channels have their own
// targets); every other number is either not opened on this device (0 to
// 5, 8, 10), the meta channel or no channel at all.
//
// After each input a TLS crypto request must still be answered: such
// frames are dropped with a Warn and the device keeps serving.
#include <cstring>
#include <string>

#include "crypto_backup.h"
#include "frame_stream.h"
#include "fuzz_device.h"
#include "fuzz_services.h"
#include "services_fixture.h"
#include "sl_info.h"
#include "tls_crypto.h"

namespace {

constexpr uint32_t kAnswerLimitMs = 3000;
size_t heap_idle = 0;
uint16_t probe_id = 0;

void setup() {
  services_test::start_hook(sl_info_on_system_start, 1024);
  services_test::start_hook(crypto_backup_server_init, 1024);
  services_test::start_service("TlsCryptoSrv", "tls_crypto", 1024, tls_crypto_srv);
  if (!services_test::wait_until([] {
        return link_test::engine().device_announced(IntercomChannelIdTlsCrypto) &&
               link_test::engine().device_announced(IntercomChannelIdCryptoBackup) &&
               link_test::engine().device_announced(IntercomChannelIdSlInfo);
      })) {
    fuzz_device::fault("the services' channels were not opened");
  }
  // The report has gone out once its last property arrived.
  if (!services_test::wait_until([] {
        const std::vector<services_test::Bytes> report = services_test::received(IntercomChannelIdSlInfo);
        return !report.empty() && report.back().size() == sizeof(SlInfoIntercomFrame) && report.back().back() == 1;
      })) {
    fuzz_device::fault("the device-information report did not end");
  }
  fuzz_device::settle(20);
  heap_idle = services_test::heap_free();
}

void probe() {
  TlsCryptoRequest request{};
  request.type = TlsCryptoRequestTypeGetCertificate;
  request.id = ++probe_id;
  request.key_id = 0;
  const size_t replies = services_test::received(IntercomChannelIdTlsCrypto).size();
  const auto *bytes = reinterpret_cast<const uint8_t *>(&request);
  if (!services_test::send(IntercomChannelIdTlsCrypto, {bytes, sizeof request})) fuzz_device::fault("the engine refused");
  if (!services_test::wait_until(
          [&] {
            return services_test::heap_free() == heap_idle &&
                   services_test::received(IntercomChannelIdTlsCrypto).size() > replies;
          },
          kAnswerLimitMs)) {
    fuzz_device::fault("the probe request was not answered");
  }
  const services_test::Bytes reply = services_test::received(IntercomChannelIdTlsCrypto).back();
  if (reply.size() < 4 || memcmp(&reply[2], &request.id, 2) != 0) fuzz_device::fault("the probe's answer");
}

void one_input(const uint8_t *data, size_t size) {
  std::vector<fuzz_device::HostFrame> frames = fuzz_device::cut_frames(data, size, 16);
  for (fuzz_device::HostFrame &frame : frames) {
    if (frame.channel == IntercomChannelIdCryptoBackup) frame.channel = IntercomChannelIdSlInfo;
    if (frame.channel == IntercomChannelIdTlsCrypto) frame.channel = IntercomChannelIdDebug;
  }
  fuzz_device::host_sends(frames);
  probe();
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  target.run = fuzz_device::on_services();
  return fuzz_device::main(argc, argv, target);
}
