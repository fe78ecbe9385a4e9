/*
 * Runs a test body against the BLE service on the simulated chip and plays the host's part for it.
 * run() sets up flash, link, network processor and service in that order, calls the body, then
 * clears the worker and store globals so the same process can start another run. Outgoing frames
 * pass through send_raw(); incoming ones are decoded anew from the link's event list at every
 * look. A position in that list of frames is therefore what the waiting helpers use to tell new
 * frames from old. The log is collected in one shared string, emptied at the start of a run.
 */
#include "ble_fixture.h"

#include <gtest/gtest.h>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "nor_flash.h"
#include "nvm.h"
#include "ble_worker.h"
#include "nvm_internal.h"
#include "nwp_sim.h"
#include "service_support.h"
#include "sl_wifi.h"
#include "task.h"
#include "vcore.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno/thread.h"

namespace ble_test {
namespace {

int wifi_record = 0;
std::string log_text;

void capture(const uint8_t *data, size_t size, void *) { log_text.append(reinterpret_cast<const char *>(data), size); }

Ble *start_ble() {
  VunoThread *thread = vuno_thread_alloc_service("BleSrv", 4096, ble_srv, nullptr);
  vuno_thread_set_appid(thread, "ble");
  vuno_thread_start(thread);
  return static_cast<Ble *>(vuno_record_open("ble"));
}

void boot_nwp() {
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  EXPECT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  vuno_record_create("wifi", &wifi_record);
  nvm_on_system_start();
}

}  // namespace

Outcome run(const std::function<void(World &)> &body, const Options &options) {
  nwp_sim_reset();
  // Lives in this scope so that it outlasts the whole simulated run; the flash is uninstalled at
  // the end, before this object goes away.
  NorFlash fresh(kChipFlashGeometry);
  chip_flash_install(options.flash != nullptr ? options.flash : &fresh);
  link_test::HostOptions host;
  host.announce = {hb::kChannel};
  host.control_string = options.control_string;
  Outcome outcome;
  outcome.link = link_test::run(
      [&] {
        log_text.clear();
        vuno_log_add_handler({capture, nullptr});
        Intercom *intercom = link_test::start_link();
        const IntercomStatus link = link_test::wait_until_settled(intercom);
        // With a control string of the test's own the handshake may end differently, so neither
        // the link's status nor the opening of channel 5 is demanded.
        if (options.control_string.empty()) {
          EXPECT_EQ(link, IntercomStatusOk);
        }
        services_test::start_scrubber();
        if (options.start_nwp) boot_nwp();
        if (options.before_start) options.before_start();
        world::ble::Air air(options.air);
        hb::HostScript script;
        World world{&air, start_ble(), &script};
        // The service opens channel 5 once the link is up.
        if (options.control_string.empty()) {
          EXPECT_TRUE(wait_until([] { return link_test::engine().device_announced(hb::kChannel); }));
        }
        // A failed bring-up skips the body. A failed ASSERT in the body leaves only the body, so
        // the clean-up below still runs.
        if (!options.bring_up || bring_up(world)) body(world);
        if (options.bring_up) {
          EXPECT_TRUE(world.host->ready());
        }
        // The process may hold another run: its driver and worker start anew.
        if (options.start_nwp) (void)sl_wifi_deinit();
        ble_worker_instance = nullptr;
        nvm_instance.lock = nullptr;
      },
      host);
  chip_flash_install(nullptr);
  return outcome;
}

void send(const hb::Frame &frame) { send_raw(hb::encode(frame)); }

void send_raw(const std::vector<uint8_t> &payload) {
  link_test::act([&](host_intercom::Engine &engine, host_intercom::Time) { engine.send(hb::kChannel, payload); });
}

std::vector<hb::Frame> frames() {
  std::vector<hb::Frame> out;
  for (const auto &[at, event] : link_test::events()) {
    // Events that are not BLE frames are skipped, so positions count decoded frames, not link
    // events.
    if (const auto frame = hb::from_event(event)) out.push_back(*frame);
  }
  return out;
}

std::vector<std::pair<double, hb::Frame>> timed_frames() {
  std::vector<std::pair<double, hb::Frame>> out;
  for (const auto &[at, event] : link_test::events()) {
    // Divides by a thousand to get milliseconds: a count of 1500 becomes 1.5.
    if (const auto frame = hb::from_event(event)) out.emplace_back(static_cast<double>(at.count()) / 1e3, *frame);
  }
  return out;
}

// Looks through the frames from position `after` at every poll and returns the earliest match, or
// nothing once the limit has passed.
std::optional<hb::Frame> wait_frame(const std::function<bool(const hb::Frame &)> &match, size_t after,
                                    uint32_t limit_ms) {
  std::optional<hb::Frame> found;
  wait_until(
      [&] {
        const std::vector<hb::Frame> all = frames();
        for (size_t n = after; n < all.size(); ++n) {
          if (match(all[n])) {
            found = all[n];
            return true;
          }
        }
        return false;
      },
      limit_ms);
  return found;
}

std::optional<hb::Frame> wait_answer(hb::SystemCommand command, size_t after, uint32_t limit_ms) {
  return wait_frame(
      [command](const hb::Frame &f) {
        return f.header.source == hb::Source::System && f.header.frame_type == hb::FrameType::Response &&
               f.header.command == static_cast<uint8_t>(command);
      },
      after, limit_ms);
}

std::optional<hb::Frame> ask(hb::SystemCommand command, std::vector<uint8_t> data) {
  // Counted before sending, so that a quick answer is not missed and an earlier answer to the same
  // command is not taken for this one.
  const size_t before = frames().size();
  send(hb::system_request(command, std::move(data)));
  return wait_answer(command, before);
}

// Moves the caller's position past every frame it feeds, so repeated calls with one position give
// the script each frame once. Frames that arrive meanwhile are left for the next call.
std::vector<hb::Mirror::Written> serve_host(World &world, size_t *from) {
  std::vector<hb::Mirror::Written> written;
  const std::vector<hb::Frame> all = frames();
  for (; *from < all.size(); ++*from) {
    const hb::HostScript::Step step = world.host->on_device_frame(all[*from]);
    for (const hb::Frame &f : step.send) send(f);
    written.insert(written.end(), step.written.begin(), step.written.end());
  }
  return written;
}

bool bring_up(World &world) {
  size_t from = frames().size();
  for (const hb::Frame &f : world.host->start()) send(f);
  // The host's next step depends on the device's answers, so the script has to be served inside
  // the wait.
  return wait_until([&] {
    serve_host(world, &from);
    const BleServiceStatus status = ble_get_status(world.ble);
    return status == BleServiceStatusAdvertising || status == BleServiceStatusConnectable;
  });
}

bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  return services_test::wait_until(done, limit_ms);
}

double now_ms() { return services_test::now_ms(); }

std::string log() { return log_text; }

bool connect_and_pair(World &world, world::ble::Central &central) {
  if (!central.connect(kNwpBlePreferredIntervalMin)) return false;
  if (!wait_until([&] { return central.connected(); })) return false;
  // The three requests are issued without waiting in between; the wait below ends when the central
  // is no longer busy and the service reports the connection.
  central.exchange_mtu();
  central.discover();
  central.pair();
  size_t from = frames().size();
  return wait_until([&] {
    serve_host(world, &from);
    return !central.busy() && ble_get_status(world.ble) == BleServiceStatusConnected;
  });
}

}  // namespace ble_test
