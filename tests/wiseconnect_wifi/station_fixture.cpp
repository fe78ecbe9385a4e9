/*
 * Runs a test body as a kernel task against the simulated network processor and records what the
 * driver delivers. SetUp clears the record and installs a fresh flash; run then builds the air and
 * its peer inside the task, boots the driver, registers the recording callbacks and calls the
 * body. The callbacks and the frame hook append to one static record, which the bodies read
 * through observed(). The waiting helpers advance by kernel ticks, so they belong inside a running
 * task.
 */
#include "station_fixture.h"

#include <cstring>

#include "FreeRTOS.h"
#include "chip_flash.h"
#include "sl_si91x_host_interface.h"
#include "support/sim_run.h"
#include "task.h"
#include "vcore.h"
#include "vuno/kernel.h"

namespace station_test {
namespace {

// A null handle makes FreeRTOS answer for the calling task, so this names the thread that delivers
// an event.
std::string current_thread() { return pcTaskGetName(nullptr); }

sl_status_t on_scan(sl_wifi_event_t event, void *data, uint32_t length, void *) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  observed().scan_events.push_back({current_thread(), event, std::vector<uint8_t>(bytes, bytes + length)});
  return SL_STATUS_OK;
}

sl_status_t on_stats(sl_wifi_event_t event, void *data, uint32_t length, void *) {
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  observed().stats_events.push_back({current_thread(), event, std::vector<uint8_t>(bytes, bytes + length)});
  return SL_STATUS_OK;
}

}  // namespace

Observed &observed() {
  static Observed seen;
  return seen;
}

void StationTest::SetUp() {
  // The record is static and outlives each fixture, so events of an earlier test would otherwise
  // count in this one.
  observed() = Observed{};
  nwp_sim_reset();
  flash_ = std::make_unique<NorFlash>(kChipFlashGeometry);
  chip_flash_install(flash_.get());
}

void StationTest::TearDown() {
  chip_flash_install(nullptr);
  peer_.reset();
  air_.reset();
  nwp_sim_reset();
}

// An ASSERT that fails in the body returns from the body alone, so the steps after it still run.
// One that fails during the boot leaves the task before the body starts.
void StationTest::run(const std::function<void()> &body) {
  const sim::Result result = sim::run_in_task([&] {
    air_ = std::make_unique<world::Air>();
    peer_ = std::make_unique<world::InProcessPeer>(*air_);
    air_->set_network(peer_.get());
    sl_wifi_device_configuration_t configuration = {};
    configuration.boot_option = LOAD_NWP_FW;
    configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
    ASSERT_EQ(sli_wifi_set_callback(SL_WIFI_SCAN_RESULT_EVENTS, on_scan, nullptr, nullptr), SL_STATUS_OK);
    ASSERT_EQ(sli_wifi_set_callback(SL_WIFI_STATS_RESPONSE_EVENTS, on_stats, nullptr, nullptr), SL_STATUS_OK);
    body();
    (void)sli_wifi_set_callback(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr, nullptr);
    (void)sli_wifi_set_callback(SL_WIFI_STATS_RESPONSE_EVENTS, nullptr, nullptr, nullptr);
    // The driver must be up here: a body that stops it has to start it again before returning.
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

sl_status_t join(const std::string &ssid, sl_wifi_security_t security, const std::string &passphrase,
                 uint32_t timeout_ms) {
  // The connection refers to the passphrase by credential id, so it is stored first; if that
  // fails, no join is tried.
  const sl_status_t stored =
      sl_net_set_credential(SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID, SL_NET_WIFI_PSK, passphrase.data(),
                            static_cast<uint32_t>(passphrase.size()));
  if (stored != SL_STATUS_OK) return stored;
  sl_wifi_client_configuration_t configuration = {};
  configuration.ssid.length = static_cast<uint8_t>(std::min<size_t>(ssid.size(), 32));
  std::memcpy(configuration.ssid.value, ssid.data(), configuration.ssid.length);
  configuration.security = security;
  configuration.credential_id = SL_NET_DEFAULT_WIFI_CLIENT_CREDENTIAL_ID;
  return sl_wifi_connect(SL_WIFI_CLIENT_INTERFACE, &configuration, timeout_ms);
}

uint64_t now_ms() { return vcore_now_ns() / 1000000u; }

void sleep_ms(uint32_t ms) { vuno_delay_tick(ms); }

bool wait_until(const std::function<bool()> &done, uint32_t limit_ms) {
  // The condition is tested before the limit, so a limit of 0 still checks once and a limit of 100
  // checks up to 101 times.
  for (uint32_t waited = 0; !done(); ++waited) {
    if (waited >= limit_ms) return false;
    vuno_delay_tick(1);
  }
  return true;
}

}  // namespace station_test

// The system's frame hook, as a recorder.
extern "C" sl_status_t sl_si91x_host_process_data_frame(sl_wifi_interface_t, sl_wifi_buffer_t *buffer) {
  uint16_t length = 0;
  const uint8_t *data = static_cast<const uint8_t *>(sl_si91x_host_get_buffer_data(buffer, 0, &length));
  station_test::observed().frames.push_back(
      {pcTaskGetName(nullptr), 0, std::vector<uint8_t>(data, data + length)});
  return SL_STATUS_OK;
}
