/*
 * Runs the Matter service inside the test process with a simulated host on kChannel, and gives
 * tests the means to build host frames, wait for the device's frames and search its log.
 * run_device() brings up the records, the link and the services in order, completes the
 * initialization exchange unless told not to, and only then calls the test's body. The log text
 * and the wifi pubsub are file-wide state that each run sets anew. boot_in_child() wraps the same
 * run in a forked process and passes the results back through files, so that a test can start a
 * further boot from a saved flash image.
 */
#include "matter_device.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "chip_flash.h"
#include "host_intercom/clients/matter.h"
#include "matter/crypto/spake2p.h"
#include "matter_srv.h"
#include "nvm.h"
#include "qvn/silabs_config.h"
#include "status_lights.h"
#include "vuno/log.h"
#include "vuno/kernel.h"
#include "vuno/record.h"

namespace matter_device {
namespace {

VunoPubSub *wifi_pubsub = nullptr;
std::string live_log;
void capture_log(const uint8_t *data, size_t size, void *) { live_log.append(reinterpret_cast<const char *>(data), size); }

// A file that cannot be opened yields empty Bytes, not an error; boot_in_child() then parses empty
// results if the child died before writing.
Bytes read_all(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void write_all(const std::string &path, const Bytes &data) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(data.data()), data.size());
}

// The failed checks of the running test so far.
int failed_checks() {
  const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  // Counts fatal and non-fatal failures alike; skips and successes add nothing.
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i) failed += result->GetTestPartResult(i).failed() ? 1 : 0;
  return failed;
}

}  // namespace

const Bytes kDeclaration = host_intercom::matter::test_declaration();

// Byte 1 stays 0 and the payload starts at byte 2, so {5} gives type, 0, 5 and then zeros up to
// the fixed size. The payload must fit in the size less 2; nothing checks it here.
Bytes frame(uint8_t type, std::initializer_list<uint8_t> payload) {
  Bytes f(MATTER_INTERCOM_FRAME_SIZE, 0);
  f[0] = type;
  size_t at = 2;
  for (uint8_t b : payload) f[at++] = b;
  return f;
}

// The declaration starts at byte 24 and the length field at byte 536, so it may be at most 512
// bytes long.
Bytes initialization(const Bytes &declaration, uint16_t length_field) {
  Bytes f = frame(MatterIntercomFrameTypeInitialization);
  f[2] = 7;
  memcpy(&f[3], "rev-7", 5);
  memcpy(&f[24], declaration.data(), declaration.size());
  // 0xFFFF selects the real size; another value lets a test claim a length that differs from the
  // data. It is stored low byte first: 541 (0x021D) becomes 0x1D, 0x02.
  const uint16_t length = length_field == 0xFFFF ? static_cast<uint16_t>(declaration.size()) : length_field;
  f[536] = static_cast<uint8_t>(length);
  f[537] = static_cast<uint8_t>(length >> 8);
  return f;
}

std::vector<Bytes> frames_of(const std::vector<Bytes> &all, uint8_t type) {
  std::vector<Bytes> out;
  for (const Bytes &f : all) {
    if (!f.empty() && f[0] == type) out.push_back(f);
  }
  return out;
}

size_t count_of(uint8_t type) { return frames_of(services_test::received(kChannel), type).size(); }

// `count` is a total for the run, not a number of new frames; to wait for a new one, take
// count_of() first and add one, as open_window() does.
bool wait_for(uint8_t type, size_t count, uint32_t limit_ms) {
  return services_test::wait_until([&] { return count_of(type) >= count; }, limit_ms);
}

// Reads byte 2, the first payload byte, of the latest frame of this type. At least one must have
// arrived, since back() needs a non-empty list.
uint8_t last_byte_of(uint8_t type) { return frames_of(services_test::received(kChannel), type).back()[2]; }

void open_window() {
  const size_t codes = count_of(MatterIntercomFrameTypePairingCodes);
  ASSERT_TRUE(services_test::send(kChannel, frame(MatterIntercomFrameTypeCommission)));
  ASSERT_TRUE(wait_for(MatterIntercomFrameTypePairingCodes, codes + 1));
}

Bytes passcode_verifier(uint32_t passcode, const Bytes &salt) {
  chip::Crypto::Spake2pVerifier verifier;
  Bytes serialized(chip::Crypto::kSpake2p_VerifierSerialized_Length);
  chip::MutableByteSpan span(serialized.data(), serialized.size());
  const CHIP_ERROR generated = verifier.Generate(kVerifierIterations, chip::ByteSpan(salt.data(), salt.size()), passcode);
  EXPECT_EQ(generated, CHIP_NO_ERROR);
  // ASSERT cannot be used in a function that returns a value, so failures are recorded with EXPECT
  // and an empty result is returned.
  if (generated != CHIP_NO_ERROR) return {};
  const CHIP_ERROR written = verifier.Serialize(span);
  EXPECT_EQ(written, CHIP_NO_ERROR);
  if (written != CHIP_NO_ERROR) return {};
  return serialized;
}

size_t logged(const char *text) { return services_test::count(live_log, text); }

bool device_opened_channel() {
  bool opened = false;
  services_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { opened = engine.device_announced(kChannel); });
  return opened;
}

VunoPubSub *wifi() { return wifi_pubsub; }

services_test::Outcome run_device(const std::function<void()> &body, Boot boot) {
  // The start-up code below creates the "wifi" record itself, so that wifi() can hand out its
  // pubsub.
  boot.setup.create_wifi_record = false;
  boot.setup.announce = {3, kChannel};
  const bool send_initialization = boot.send_initialization;
  return services_test::run(
      [&] {
        // Cleared before the handler is added, so logged() counts this run alone, start-up
        // messages included.
        live_log.clear();
        vuno_log_add_handler({capture_log, nullptr});
        wifi_pubsub = vuno_pubsub_alloc();
        vuno_record_create("wifi", wifi_pubsub);
        services_test::start_hook(nvm_on_system_start, 2560);
        (void)vuno_record_open("nvm");
        vuno_record_create("network", nullptr);
        // A failed ASSERT in this lambda returns from it, so the body is then not called at all.
        ASSERT_TRUE(services_test::start_link());
        services_test::start_service("StatusLightsSrv", "status_lights", 1024, status_lights_srv);
        services_test::start_service("MatterSrv", "matter", 8192, matter_srv);
        // The service opens its channel just before it waits for the host.
        ASSERT_TRUE(services_test::wait_until(device_opened_channel, 10000));
        if (send_initialization) {
          ASSERT_TRUE(services_test::send(kChannel, initialization()));
          ASSERT_TRUE(wait_for(MatterIntercomFrameTypeBackendReady, 1));
        }
        body();
      },
      boot.setup);
}

BootResult boot_in_child(const services_test::TestDir &dir, Boot boot, const Bytes &image,
                         const std::function<void()> &body) {
  const std::string base = dir.file("boot");
  const pid_t pid = fork();
  if (pid == 0) {
    // The child inherits the failures recorded before the fork. Comparing with this baseline keeps
    // an earlier one from being blamed on the boot.
    const int failed_before = failed_checks();
    if (!image.empty()) {
      boot.setup.prepare_flash = [&image](NorFlash &flash) {
        flash.program(kChipFlashGeometry.base, image.data(), static_cast<uint32_t>(image.size()));
      };
    }
    uint32_t boot_count = 0;
    std::string unique_id;
    // Sized in advance because read() fills it in place; it stays all zeros if the body above is
    // never reached.
    Bytes after(kChipFlashGeometry.size);
    auto out = run_device(
        [&] {
          body();
          using chip::DeviceLayer::Internal::SilabsConfig;
          (void)SilabsConfig::ReadConfigValue(SilabsConfig::kConfigKey_BootCount, boot_count);
          char id[40] = {0};
          size_t length = 0;
          (void)SilabsConfig::ReadConfigValueStr(SilabsConfig::kConfigKey_UniqueId, id, sizeof id, length);
          unique_id.assign(id, length);
          // The key-value store's map settles 2000 ms after its last change.
          vuno_delay_tick(2500);
          services_test::flash().read(kChipFlashGeometry.base, after.data(), static_cast<uint32_t>(after.size()));
        },
        boot);
    Bytes frames;
    // Frames are joined without separators; the parent cuts them apart again by
    // MATTER_INTERCOM_FRAME_SIZE.
    for (const Bytes &f : services_test::received(out, kChannel)) frames.insert(frames.end(), f.begin(), f.end());
    write_all(base + ".frames", frames);
    write_all(base + ".log", Bytes(out.log.begin(), out.log.end()));
    write_all(base + ".flash", after);
    // Three words such as "0 2 ABC": halted, boot count, unique ID. The ID goes last so that an
    // empty one does not shift the others.
    const std::string facts = std::to_string(out.result.halted ? 1 : 0) + " " + std::to_string(boot_count) + " " + unique_id;
    write_all(base + ".facts", Bytes(facts.begin(), facts.end()));
    // Ends the child here, without returning into the test runner it was forked from. The exit
    // code carries the verdict, as checks recorded in the child do not reach the parent's results.
    _exit(failed_checks() > failed_before ? 2 : 0);
  }
  int status = 0;
  // The files are complete only once the child has ended, so this wait must come before the reads.
  waitpid(pid, &status, 0);
  BootResult result;
  const Bytes frames = read_all(base + ".frames");
  for (size_t at = 0; at + MATTER_INTERCOM_FRAME_SIZE <= frames.size(); at += MATTER_INTERCOM_FRAME_SIZE) {
    result.frames.emplace_back(frames.begin() + at, frames.begin() + at + MATTER_INTERCOM_FRAME_SIZE);
  }
  const Bytes log = read_all(base + ".log");
  result.log.assign(log.begin(), log.end());
  result.flash = read_all(base + ".flash");
  const Bytes facts = read_all(base + ".facts");
  std::istringstream in(std::string(facts.begin(), facts.end()));
  // Stays 1 if the facts file is empty, so a boot that left no facts counts as halted.
  int halted = 1;
  in >> halted >> result.boot_count >> result.unique_id;
  // A child killed by a signal has no exit code, so it is reported as both halted and failed.
  result.halted = !WIFEXITED(status) || halted != 0;
  result.failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  EXPECT_FALSE(result.failed) << "a check inside the boot failed (see the child's messages above)";
  return result;
}

}  // namespace matter_device
