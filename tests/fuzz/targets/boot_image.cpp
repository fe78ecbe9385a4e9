// The whole chip flash at boot: the firmware image, as the launcher boots
// it (fast mode, a host on the link that brings up Wi-Fi, BLE and Matter,
// the air with the home network), on a flash built from a provisioned
// device's key store and the NVM3 region of a device in use (objects, the
// key store's access mode, a BLE bond, the Matter key-value store), damaged
// by the input. Each input boots in a child process (child_boot.h).
//
// Input: patch records (flash_patches.h), each behind an area byte: even,
// the key area (20 KiB from the NWP's address 0); odd, the NVM3 region
// (40 KiB). An area's records end at the next area byte's record: the
// input is area byte, u8 record count, then that many records, repeated.
//
// The rule: boot either comes up ("Startup complete" and the Matter stack
// started) with what it discarded named in the log, or stops with the crash
// report naming why; it never reads out of bounds (the sanitizers) and
// never writes over data it could not parse. Checked here:
//   - a halt must be the NVM start's fatal check after its "Open failed"
//     line (the one documented stop for a store that cannot be opened);
//   - every NVM3 page that held no valid page header and was not erased,
//     and that boot erased, is counted in the NVM start's Warn;
//   - the key area is never written at boot (the key store is only read).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "child_boot.h"
#include "chip_flash.h"
#include "flash_patches.h"
#include "nor_flash.h"
#include "nvm3_default.h"
#include "nvm3_format.h"
#include "nwp_sim.h"
#include "provisioning/factory_records.h"
#include "vchip_siwx917/virtual_chip.h"
#include "vcore.h"
#include "world/air.h"
#include "world/debug_console.h"
#include "world_hostlink/host_model.h"

extern "C" int vuno_chip_main(void);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint64_t kRunNs = 1500ull * 1000000ull;  // past the Matter stack's start and the Wi-Fi join
constexpr uint32_t kPage = 4096;
constexpr char kSsid[] = "vuno-home";
constexpr char kPassphrase[] = "vuno-home-pass";

struct Base {
  Bytes key_area;  // kNwpUserDataSize bytes
  Bytes region;    // NVM3_DEFAULT_NVM_SIZE bytes
};

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

[[noreturn]] void fail(const std::string &what) {
  fprintf(stderr, "boot_image: %s\n", what.c_str());
  abort();
}

// The provisioned key store (as the launcher provisions a new device) and
// the region the build wrote (support/nvm3_region_image.cpp).
const Base &base() {
  static const Base b = [] {
    Base out;
    char dir[] = "/tmp/fuzz_boot_image_XXXXXX";
    if (mkdtemp(dir) == nullptr) fail("no temporary folder");
    const std::string image = std::string(dir) + "/flash.bin";
    std::string error;
    std::filesystem::create_directories(std::string(dir) + "/pki");
    if (!provisioning::provision_device(provisioning::FactoryOptions{}, std::string(dir) + "/pki", image, &error)) {
      fail("provisioning: " + error);
    }
    const std::string flash = read_file(image);
    std::filesystem::remove_all(dir);
    const size_t at = kNwpUserDataBase - kChipFlashBase;
    if (flash.size() < at + kNwpUserDataSize) fail("the provisioned image is short");
    out.key_area.assign(flash.begin() + at, flash.begin() + at + kNwpUserDataSize);
    const std::string region = read_file(FUZZ_NVM3_REGION_IMAGE);
    if (region.size() != NVM3_DEFAULT_NVM_SIZE) fail("no NVM3 region image at " FUZZ_NVM3_REGION_IMAGE);
    out.region.assign(region.begin(), region.end());
    return out;
  }();
  return b;
}

// The input's patches, applied to a copy of the base.
Base damaged(const uint8_t *data, size_t size) {
  Base out = base();
  size_t at = 0;
  while (at + 2 <= size) {
    const bool region = data[at] & 1;
    const size_t records = data[at + 1];
    at += 2;
    // The records of this area: as many as asked, each 4 bytes and its data.
    size_t end = at;
    for (size_t n = 0; n < records && end + 4 <= size; ++n) {
      end += 4;
      if (data[end - 4] % 3 != 2) end += std::min<size_t>(data[end - 1], size - end);
    }
    Bytes &bytes = region ? out.region : out.key_area;
    bytes = fuzz_device::patched(std::move(bytes), data + at, end - at);
    at = end;
  }
  return out;
}

bool erased(const Bytes &bytes, size_t from, size_t to) {
  return std::all_of(bytes.begin() + from, bytes.begin() + to, [](uint8_t b) { return b == 0xFF; });
}

bool header_valid(const Bytes &region, size_t page) {
  nvm3_internal::PageKind kind{};
  return nvm3_internal::decode_page_header(&region[page * kPage], &kind) != 0;
}

Bytes read_flash(NorFlash &flash, uint32_t address, uint32_t size) {
  Bytes bytes(size);
  if (flash.read(address, bytes.data(), size) != FlashStatus::Ok) fail("cannot read the flash");
  return bytes;
}

void program(NorFlash &flash, uint32_t address, const Bytes &bytes) {
  if (flash.program(address, bytes.data(), static_cast<uint32_t>(bytes.size())) != FlashStatus::Ok) {
    fail("cannot program the flash");
  }
}

[[noreturn]] void fault(const std::string &what, const std::string &console) {
  constexpr size_t kTail = 6000;
  fprintf(stderr, "fault: %s\n--- console (tail):\n%s\n---\n", what.c_str(),
          console.size() > kTail ? console.c_str() + console.size() - kTail : console.c_str());
  abort();
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

void reset_handler(void *) {
  vuno_chip_main();
  vcore_finish(0);
}

void end_run(void *) { vcore_finish(0); }

// One boot of the damaged flash, judged.
uint8_t boot(const Base &flash_at_boot) {
  const std::string console_path = "/tmp/fuzz_boot_image_console_" + std::to_string(getpid()) + ".txt";
  world::DebugConsole console;
  std::string error;
  if (!console.open(world::DebugConsole::Kind::File, console_path, &error)) fail("console: " + error);
  NorFlash flash(kChipFlashGeometry);
  program(flash, kNwpUserDataBase, flash_at_boot.key_area);
  program(flash, NVM3_DEFAULT_NVM_ADDRESS, flash_at_boot.region);
  chip_flash_install(&flash);
  nwp_sim_seed_random(1);
  vcore_reset();
  vcore_set_time_mode(VCORE_TIME_FAST);

  vcore_run_result result;
  {
    vchip::siwx917::VirtualChip chip(1);
    console.attach(chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart));
    world::Air air;
    air.put(world::access_point(kSsid, SL_WIFI_WPA2, kPassphrase));
    world::hostlink::HostModelOptions host;
    host.ble_values = host_intercom::ble::default_values();
    host.wifi.enabled = true;
    host.wifi.ssid = kSsid;
    host.wifi.passphrase = kPassphrase;
    host.matter.emplace();
    auto model = world::hostlink::attach_host_model(chip, std::move(host));
    vcore_event_at(kRunNs, end_run, nullptr);
    result = vcore_run(reset_handler, nullptr);
    if (result == VCORE_RUN_HALTED) chip.chip().uart_line(vchip::siwx917::Chip::kUlpUart).drain_after_halt();
    console.close();
  }
  const std::string text = read_file(console_path);
  std::remove(console_path.c_str());

  if (result == VCORE_RUN_HALTED) {
    const std::string reason = vcore_halt_reason();
    if (reason.empty()) fault("the device stopped without a reason", text);
    if (!(reason == "vuno_check failed" && has(text, "[CRASH][Hook thread] vuno_check failed") &&
          has(text, "[Nvm] \x1b[0mOpen failed: 0x"))) {
      fault("boot stopped for a reason no store documents: " + reason, text);
    }
    return 1;
  }
  if (!has(text, "Startup complete")) fault("boot did not come up", text);

  const Bytes key_area = read_flash(flash, kNwpUserDataBase, kNwpUserDataSize);
  if (key_area != flash_at_boot.key_area) fault("boot wrote into the key area", text);

  const Bytes region = read_flash(flash, NVM3_DEFAULT_NVM_ADDRESS, NVM3_DEFAULT_NVM_SIZE);
  uint32_t damaged_pages = 0;
  for (size_t page = 0; page < region.size() / kPage; ++page) {
    const size_t from = page * kPage;
    const Bytes &before = flash_at_boot.region;
    if (header_valid(before, page) || erased(before, from, from + kPage)) continue;
    // A page the store did not write: left as it was, or erased and named.
    if (std::equal(before.begin() + from, before.begin() + from + kPage, region.begin() + from)) continue;
    ++damaged_pages;
  }
  if (damaged_pages != 0 &&
      !has(text, "Damaged flash discarded at open: " + std::to_string(damaged_pages) + " pages erased")) {
    fault("boot discarded " + std::to_string(damaged_pages) + " damaged NVM3 pages without naming them", text);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Base flash_at_boot = damaged(data, size);
  (void)fuzz_device::in_child([&] { return boot(flash_at_boot); });
  return 0;
}
