// Channel 6, the key backup: the input is a sequence of host frames (see
// frame_stream.h), each sent on channel 6 to the running key-backup server
// over a chip flash that holds a key area of known bytes. Every command
// must be answered, and one that is refused (Nack or Error) must leave the
// key area exactly as it was. The key area is put back after each input,
// since Writes and wipes that are accepted change it.
#include <cstring>
#include <string>

#include "crypto_backup.h"
#include "frame_stream.h"
#include "fuzz_device.h"
#include "fuzz_services.h"
#include "nwp_sim.h"
#include "services_fixture.h"

namespace {

constexpr uint32_t kAnswerLimitMs = 3000;
size_t heap_idle = 0;
services_test::Bytes known_area;

uint32_t last_reply_cmd() {
  const std::vector<services_test::Bytes> replies = services_test::received(IntercomChannelIdCryptoBackup);
  uint32_t cmd = CryptoBackupCmdMax;
  if (!replies.empty() && replies.back().size() >= sizeof cmd) memcpy(&cmd, replies.back().data(), sizeof cmd);
  return cmd;
}

// Puts the known bytes into the key area through the flash model.
void put_known_area(NorFlash &flash) { fuzz_device::put_key_area(flash, known_area); }

void setup() {
  services_test::start_hook(crypto_backup_server_init, 1024);
  fuzz_device::settle(20);
  heap_idle = services_test::heap_free();
}

void one_input(const uint8_t *data, size_t size) {
  for (const fuzz_device::HostFrame &frame : fuzz_device::cut_frames(data, size, 4)) {
    const services_test::Bytes before = services_test::key_area();
    const size_t replies = services_test::received(IntercomChannelIdCryptoBackup).size();
    if (!services_test::send(IntercomChannelIdCryptoBackup, frame.payload)) fuzz_device::fault("the engine refused");
    // Served when the worker is gone (its memory back) and a reply came.
    const bool served = services_test::wait_until(
        [&] {
          return services_test::heap_free() == heap_idle &&
                 services_test::received(IntercomChannelIdCryptoBackup).size() > replies;
        },
        kAnswerLimitMs);
    if (!served) fuzz_device::fault("a command was not answered");
    const uint32_t cmd = last_reply_cmd();
    if ((cmd == CryptoBackupCmdNack || cmd == CryptoBackupCmdError) && services_test::key_area() != before) {
      fuzz_device::fault("a refused command changed the key area");
    }
  }
  if (services_test::key_area() != known_area) put_known_area(services_test::flash());
}

}  // namespace

int main(int argc, char **argv) {
  fuzz_device::Target target;
  target.setup = setup;
  target.one_input = one_input;
  known_area.resize(kNwpUserDataSize);
  for (size_t i = 0; i < known_area.size(); ++i) known_area[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  services_test::Setup setup;
  setup.prepare_flash = put_known_area;
  target.run = fuzz_device::on_services(setup);
  return fuzz_device::main(argc, argv, target);
}
