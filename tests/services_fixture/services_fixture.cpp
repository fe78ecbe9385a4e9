/*
 * Runs a test body on a simulated device and gives that body the means to act as the host. run()
 * builds the flash and the network processor, passes a wrapper around the body to
 * link_test::run(), and then hands the result, log and events back as an Outcome. The helpers
 * share the flash device, the link and the pump position, all of which run() sets anew, so only
 * one run can be active at a time. TestDir and provision() work on real files, and the key store
 * they yield enters a run through Setup::prepare_flash.
 */
#include "services_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "nvm.h"
#include "nwp_sim.h"
#include "provisioning/factory_records.h"
#include "psa/crypto.h"
#include "sl_wifi.h"
#include "task.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"
#include "vuno_hal/crypto.h"
#include "vuno_hal/crypto_storage.h"

namespace services_test {
namespace {

// Empty until the first run(), so flash() and key_area() need a run to have begun. It is kept
// after run() returns, which lets a test inspect the contents until the next run() replaces them.
std::unique_ptr<NorFlash> chip_flash_device;
Intercom *link = nullptr;
// Doubles as the index of the next event in link_test::events(), so an event that one pump() call
// consumed is not shown to the next.
size_t pumped = 0;  // host events handed to pump() so far

// "Init"'s life after start-up: finished threads are reclaimed.
int32_t scrubber(void *) { vuno_thread_scrub(); }

// A hook takes no argument and returns nothing, so start_hook() passes the function pointer itself
// as the thread's context and this body casts it back.
int32_t hook_body(void *context) {
  reinterpret_cast<void (*)(void)>(context)();
  return 0;
}

void hook_stopped(VunoThread *thread, VunoThreadState state, void *) {
  if (state == VunoThreadStateStopped) vuno_thread_free(thread);
}

}  // namespace

Outcome run(const std::function<void()> &body, const Setup &setup) {
  nwp_sim_reset();
  chip_flash_device = std::make_unique<NorFlash>(kChipFlashGeometry);
  chip_flash_install(chip_flash_device.get());
  NwpSimConfig config = nwp_sim_default_config();
  config.key_wrapping = setup.key_wrapping;
  nwp_sim_configure(config);
  sl_wifi_device_configuration_t boot{};
  boot.boot_option = LOAD_NWP_FW;
  boot.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  boot.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  // A failure here is recorded but does not stop the run, because ASSERT_ macros cannot be used in
  // a function that returns a value.
  EXPECT_EQ(sl_wifi_init(&boot, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  // The test's contents go in before link_test::run() starts the device, so device code finds them
  // at its first read.
  if (setup.prepare_flash) setup.prepare_flash(*chip_flash_device);

  link_test::HostOptions host;
  host.announce = setup.announce;
  const bool create_wifi_record = setup.create_wifi_record;
  const bool start_storage = setup.start_storage;
  link = nullptr;
  pumped = 0;
  link_test::Outcome out = link_test::run(
      [&] {
        // Below the services (16): the body looks at the device only while
        // every service waits, never in the middle of one's work.
        vTaskPrioritySet(nullptr, VunoThreadPriorityLow);
        vuno_log_set_level(VunoLogLevelTrace);
        VunoThread *init = vuno_thread_alloc_service("Init", 1024, scrubber, nullptr);
        vuno_thread_set_priority(init, VunoThreadPriorityInit);
        vuno_thread_start(init);
        sl_mbedtls_init();
        // PSA's one-time state lives as long as the system.
        vuno_hal_crypto_mbedtls_lock();
        // Whatever this allocates is taken before the body starts, so comparing heap_free() values
        // inside a body does not count it.
        psa_crypto_init();
        vuno_hal_crypto_mbedtls_unlock();
        // Static, because the record is created with this address, which has to stay valid after
        // the function has returned.
        static uint8_t wifi_state;
        if (create_wifi_record) {
          vuno_record_create("wifi", &wifi_state);
        }
        // Both flags are needed: with create_wifi_record false, storage stays down even if
        // start_storage is true.
        if (create_wifi_record && start_storage) {
          // Storage comes up behind "wifi", as at boot; the key store's
          // writes in a body wait for it.
          start_hook(nvm_on_system_start, 2560);
          (void)vuno_record_open("nvm");
          vTaskDelay(2);  // "Init" reclaims the hook's thread before the body measures the heap
        }
        body();
      },
      host);
  Outcome outcome;
  outcome.result = out.result;
  outcome.log = std::move(out.log);
  outcome.events = std::move(out.events);
  chip_flash_install(nullptr);
  nwp_sim_reset();
  return outcome;
}

TestDir::TestDir() {
  const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Parameterised tests have slashes in their names, which would make nested folders:
  // "Keys/Store-Write/0" becomes "Keys_Store-Write_0".
  for (char &c : name) {
    if (!isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  }
  // The process id keeps test processes that run at the same time out of each other's folders.
  path_ = ::testing::TempDir() + "services-" + std::to_string(getpid()) + "-" + name;
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TestDir::~TestDir() { std::filesystem::remove_all(path_); }

// Replaces an existing file. The temporary stream closes at the end of the statement, so a
// following openssl() call can read the data.
void TestDir::write(const std::string &name, const Bytes &data) const {
  std::ofstream(file(name), std::ios::binary).write(reinterpret_cast<const char *>(data.data()), data.size());
}

// A file that cannot be opened reads as an empty vector, the same as an empty file.
Bytes TestDir::read(const std::string &name) const {
  std::ifstream in(file(name), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments pass through the shell, so quoting and redirection work in them. Error output is
// merged in, and the text is appended to what `output` already holds.
bool TestDir::openssl(const std::string &arguments, std::string *output) const {
  const std::string command = "cd '" + path_ + "' && openssl " + arguments + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output->append(buffer);
  return pclose(pipe) == 0;
}

bool provision(const TestDir &dir, Setup *setup, std::string *error) { return provision_into(dir.path(), setup, error); }

bool provision_into(const std::string &dir, Setup *setup, std::string *error) {
  const std::string pki = dir + "/pki", image = dir + "/provisioned-flash.bin";
  std::filesystem::create_directories(pki);
  if (!provisioning::provision_device(provisioning::FactoryOptions{}, pki, image, error)) return false;
  std::ifstream file(image, std::ios::binary);
  auto area = std::make_shared<Bytes>(kNwpUserDataSize);
  // The image starts at the flash's base address, so the key store's place in the file is the
  // difference of the two addresses.
  file.seekg(kNwpUserDataBase - kChipFlashBase);
  file.read(reinterpret_cast<char *>(area->data()), static_cast<std::streamsize>(area->size()));
  // Catches an image that could not be opened as well as one too short to hold the whole area.
  if (!file) {
    *error = "cannot read the key store from " + image;
    return false;
  }
  // Replaces any prepare_flash set earlier. The shared pointer keeps the bytes alive after this
  // function returns and lets copies of the Setup share them.
  setup->prepare_flash = [area](NorFlash &flash) {
    ASSERT_EQ(flash.program(kNwpUserDataBase, area->data(), area->size()), FlashStatus::Ok);
  };
  return true;
}

bool start_link() {
  link = link_test::start_link();
  return link_test::wait_until_settled(link) == IntercomStatusOk;
}

void start_service(const char *name, const char *appid, uint32_t stack_size, int32_t (*body)(void *)) {
  VunoThread *thread = vuno_thread_alloc_service(name, stack_size, body, nullptr);
  vuno_thread_set_appid(thread, appid);
  vuno_thread_start(thread);
}

void start_hook(void (*callback)(void), uint32_t stack_size) {
  VunoThread *thread = vuno_thread_alloc_ex("Hook thread", stack_size, hook_body, reinterpret_cast<void *>(callback));
  // Set before the start: a short hook could otherwise stop before the callback is in place, and
  // its thread would not be freed.
  vuno_thread_set_state_callback(thread, hook_stopped, nullptr);
  vuno_thread_start(thread);
}

void act(const std::function<void(host_intercom::Engine &, host_intercom::Time)> &action) { link_test::act(action); }

bool send(uint8_t channel, std::span<const uint8_t> payload) {
  bool sent = false;
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { sent = engine.send(channel, payload); });
  return sent;
}

namespace {

// Frames and records both count as payloads and keep their order of arrival; other kinds of event
// are skipped.
std::vector<Bytes> payloads(const std::vector<std::pair<host_intercom::Time, host_intercom::Event>> &events,
                            uint8_t channel) {
  std::vector<Bytes> out;
  for (const auto &[at, event] : events) {
    if (const auto *frame = std::get_if<host_intercom::event::FrameReceived>(&event)) {
      if (frame->channel == channel) out.push_back(frame->payload);
    } else if (const auto *record = std::get_if<host_intercom::event::RecordReceived>(&event)) {
      if (record->channel == channel) out.push_back(record->record);
    }
  }
  return out;
}

}  // namespace

std::vector<Bytes> received(uint8_t channel) { return payloads(link_test::events(), channel); }

std::vector<Bytes> received(const Outcome &outcome, uint8_t channel) { return payloads(outcome.events, channel); }

// Stops at the event for which the handler returns true and leaves later ones for the next call:
// with five pending and true at the third, two remain.
bool pump(const EventHandler &on_event, uint32_t limit_ms) {
  for (uint32_t waited = 0;; ++waited) {
    bool done = false;
    link_test::act([&](host_intercom::Engine &engine, host_intercom::Time now) {
      const auto &events = link_test::events();
      while (!done && pumped < events.size()) done = on_event(engine, events[pumped++].second, now);
    });
    if (done) return true;
    // Checked after a round, so a limit of 0 still hands over what is pending once.
    if (waited >= limit_ms) return false;
    vTaskDelay(1);
  }
}

// Counts one tick as one millisecond. The condition is also tested after the last sleep: a limit
// of 2 gives up to three tests and two sleeps.
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  for (uint32_t waited = 0; !done(); ++waited) {
    if (waited >= limit_ms) return false;
    vTaskDelay(1);
  }
  return true;
}

// Counts from the start of the run, not from this call, so waiting for a second answer takes a
// count of 2.
bool wait_for_payloads(uint8_t channel, size_t count, uint32_t limit_ms) {
  return wait_until([&] { return received(channel).size() >= count; }, limit_ms);
}

size_t heap_free() { return memmgr_get_free_heap(); }

NorFlash &flash() { return *chip_flash_device; }

Bytes key_area() {
  Bytes area(kNwpUserDataSize);
  EXPECT_EQ(chip_flash_device->read(kNwpUserDataBase, area.data(), area.size()), FlashStatus::Ok);
  return area;
}

// The level is the character just before the marker and is kept in the result: "[E][Nvm] ", the
// colour reset and "full" give "[E] full". A last line without a line end is taken up to the end
// of the log.
std::vector<std::string> lines_tagged(const std::string &log, const std::string &tag) {
  std::vector<std::string> lines;
  const std::string marker = "][" + tag + "] \033[0m";
  for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    const char level = at > 0 ? log[at - 1] : '?';
    const size_t start = at + marker.size();
    const size_t end = log.find("\r\n", start);
    lines.push_back(std::string("[") + level + "] " + log.substr(start, end - start));
  }
  return lines;
}

// Matches do not overlap: "aa" occurs once in "aaa". The needle must not be empty, as the search
// moves on by its length.
size_t count(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// A failed ASSERT_ leaves only this helper, and the calling body goes on.
void store_key(uint32_t type, uint32_t id, const Bytes &data, bool wrap) {
  VunoHalCryptoKey *key = nullptr;
  ASSERT_EQ(vuno_hal_crypto_key_init_raw(&key, type, data.data(), data.size()), VunoHalCryptoStatusOk);
  if (wrap) {
    VunoHalCryptoKey *wrapped = nullptr;
    ASSERT_EQ(vuno_hal_crypto_wrap_key(key, &wrapped), VunoHalCryptoStatusOk);
    vuno_hal_crypto_key_free(key);
    // From here `key` names the wrapped copy, so the single free at the end serves both cases.
    key = wrapped;
  }
  EXPECT_EQ(vuno_hal_crypto_storage_write_ex(key, VunoHalCryptoPartitionMain, id, nullptr), VunoHalCryptoStatusOk);
  vuno_hal_crypto_key_free(key);
}

}  // namespace services_test
