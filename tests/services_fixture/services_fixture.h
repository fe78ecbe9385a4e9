// Runs the services end to end on a fresh virtual chip: the host link
// with the host side's engine behind USART0 (tests/intercom/link_fixture),
// a running simulated network processor over an erased chip flash (or the
// key store a test puts there), the mbedTLS platform, "Init"'s thread
// scrubber, and the record "wifi" as the Wi-Fi service would create it,
// with the NVM wrapper's start hook behind it (the key store's access mode).
//
// The body runs as "TestMain" at a priority below the services' (so it
// looks at the device only while every service waits); it starts the link and the services it
// tests as the service and start-hook tables would, acts as the host
// through act() or send(), and waits in virtual time with wait_until().
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/engine.h"
#include "intercom.h"
#include "link_fixture.h"
#include "nor_flash.h"

namespace services_test {

using Bytes = std::vector<uint8_t>;

struct Setup {
  std::vector<uint8_t> announce = {6, 7, 9};  // channels the host announces
  bool create_wifi_record = true;
  // The NVM wrapper's start hook behind "wifi" (key-store writes need it).
  // Its state lives in the process: a test that runs the device twice
  // turns it off.
  bool start_storage = true;
  bool key_wrapping = true;
  // Runs on the test thread once the chip flash and the NWP are set up.
  std::function<void(NorFlash &)> prepare_flash;
};

struct Outcome {
  device_test::Result result;
  std::string log;
  std::vector<std::pair<host_intercom::Time, host_intercom::Event>> events;
};

Outcome run(const std::function<void()> &body, const Setup &setup = {});

// A folder of the test's own under the temporary directory (made afresh,
// named after the test case and the process), removed by its destructor.
class TestDir {
 public:
  TestDir();
  ~TestDir();
  TestDir(const TestDir &) = delete;
  TestDir &operator=(const TestDir &) = delete;
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  void write(const std::string &name, const Bytes &data) const;
  Bytes read(const std::string &name) const;
  // Runs `openssl ARGUMENTS` in the folder; true when it exits 0. Its
  // output goes to `output`.
  bool openssl(const std::string &arguments, std::string *output) const;

 private:
  std::string path_;
};

// Provisions a device as the factory does (a fresh PKI kept in
// `dir`/pki: root.pem, intermediate.pem, device.pem, ...) and makes `setup`
// put its key store into the chip flash. False with `error` on failure.
bool provision(const TestDir &dir, Setup *setup, std::string *error);
// The same into the folder `dir` (which must exist), for programs outside
// a test case.
bool provision_into(const std::string &dir, Setup *setup, std::string *error);

// --- Inside a run ---------------------------------------------------------

// Starts "IntercomSrv" and waits until the link is up (false if it did not
// come up).
bool start_link();
// Starts a service thread as the service table does.
void start_service(const char *name, const char *appid, uint32_t stack_size, int32_t (*body)(void *));
// Starts a hook thread ("Hook thread") as the start-hook table does.
void start_hook(void (*callback)(void), uint32_t stack_size);

// Sends `payload` on `channel` as the host; false if the engine refused.
bool send(uint8_t channel, std::span<const uint8_t> payload);
void act(const std::function<void(host_intercom::Engine &, host_intercom::Time now)> &action);

// Hands every host event not yet pumped to `on_event`, which runs as a
// host action (it may send); waits a tick between rounds until it returns
// true (then true) or `limit_ms` have passed (false).
using EventHandler =
    std::function<bool(host_intercom::Engine &, const host_intercom::Event &, host_intercom::Time now)>;
bool pump(const EventHandler &on_event, uint32_t limit_ms = 10000);

// Payloads the host received on `channel` so far.
std::vector<Bytes> received(uint8_t channel);

// Sleeps one tick at a time until `done` holds or `limit_ms` have passed;
// returns whether it holds.
bool wait_until(const std::function<bool()> &done, uint32_t limit_ms = 5000);
// Waits until the host has received `count` payloads on `channel`.
bool wait_for_payloads(uint8_t channel, size_t count, uint32_t limit_ms = 5000);

size_t heap_free();

// The chip flash of the running test, and the NWP's key area in it
// (20 KiB from NWP address 0).
NorFlash &flash();
Bytes key_area();

// After a run: payloads the host received on `channel`.
std::vector<Bytes> received(const Outcome &outcome, uint8_t channel);

// Log lines (text after the level and tag) under `tag` in `log`.
std::vector<std::string> lines_tagged(const std::string &log, const std::string &tag);
// How often `needle` occurs in `text`.
size_t count(const std::string &text, const std::string &needle);

// --- Key-store helpers (inside a run; failures are test failures) --------

void store_key(uint32_t type, uint32_t id, const Bytes &data, bool wrap = false);

}  // namespace services_test
