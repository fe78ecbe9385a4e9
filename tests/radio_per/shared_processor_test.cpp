// The tools on a processor the services run: they borrow it and give it
// back as they found it (running, its region and WLAN radio untouched, the
// services' local name, no test left on), so the station still hears its
// access points; and a radio busy advertising refuses a test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nwp_ble_rf_sim.h"
#include "nwp_ble_sim.h"
#include "nwp_sim.h"
#include "per_session.h"
#include "rsi_ble_apis.h"
#include "sl_wifi.h"
#include "vuno/kernel.h"

namespace {

using per_test::Lines;
using per_test::notification;
using per_test::run_line;

constexpr const char *kServiceName = "QVN_Service";

// Boots the processor as the services do and names it as the BLE service
// does.
void boot_as_the_services_do() {
  sl_wifi_device_configuration_t configuration = {};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.region_code = SL_WIFI_REGION_WORLD_DOMAIN;
  configuration.boot_config.oper_mode = SL_WIFI_CLIENT_MODE;
  configuration.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
  ASSERT_EQ(rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(kServiceName)), 0);
}

std::string local_name() {
  rsi_bt_resp_get_local_name_t name = {};
  EXPECT_EQ(rsi_bt_get_local_name(&name), 0);
  return std::string(reinterpret_cast<const char *>(name.name), name.name_len);
}

volatile int32_t scan_count = -1;

sl_status_t on_scan(sl_wifi_event_t, void *data, uint32_t length, void *) {
  scan_count = data != nullptr && length >= sizeof(uint32_t) ? static_cast<int32_t>(*static_cast<uint32_t *>(data))
                                                             : 0;
  return SL_STATUS_OK;
}

// A scan as the Wi-Fi service makes one for the host: the networks found.
int32_t host_scan() {
  scan_count = -1;
  EXPECT_EQ(sli_wifi_set_callback(SL_WIFI_SCAN_RESULT_EVENTS, on_scan, nullptr, nullptr), SL_STATUS_OK);
  EXPECT_EQ(sl_wifi_start_scan(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, nullptr, &default_wifi_scan_configuration),
            SL_STATUS_IN_PROGRESS);
  for (int tick = 0; tick < 5000 && scan_count < 0; tick++) vuno_delay_tick(1);
  EXPECT_EQ(sli_wifi_set_callback(SL_WIFI_SCAN_RESULT_EVENTS, nullptr, nullptr, nullptr), SL_STATUS_OK);
  return scan_count;
}

NwpAccessPoint access_point() {
  NwpAccessPoint ap;
  ap.ssid = "HomeNet";
  ap.bssid = {{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0x01}};
  ap.channel = 1;
  ap.security = SL_WIFI_OPEN;
  ap.rssi_dbm = -40;
  return ap;
}

// Each tool, left while its test still runs, on the services' processor.
TEST(BlePerTools, AProcessorTheServicesRunIsGivenBackAsTheyLeftIt) {
  struct Case {
    const char *tool;
    const char *ready;  // its last start-up notification
    const char *start;  // a sub-command that starts a test
  };
  const Case cases[] = {
      {"ble_per_test", "start_app: 1", "tx"},
      {"ble_per_test", "start_app: 1", "rx"},
      {"ble_test", "Local device address 02:17:91:7A:00:02", "tx"},
      {"ble_test", "Local device address 02:17:91:7A:00:02", "rx"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.start);
    per_test::run([&](per_test::World &world, cli_test::Terminal &terminal) {
      world.air.put(access_point());
      boot_as_the_services_do();
      ASSERT_EQ(host_scan(), 1);
      per_test::open(terminal, c.tool, c.ready);
      if (std::strcmp(c.tool, "ble_per_test") == 0) {
        EXPECT_NE(terminal.output().find(notification("Region and WLAN radio left as the running services set them")),
                  std::string::npos)
            << terminal.output();
        EXPECT_EQ(terminal.output().find(notification("Disable WLAN radio success")), std::string::npos);
        EXPECT_EQ(local_name(), "BLE_PERIPHERAL");
      }
      ASSERT_FALSE(run_line(terminal, c.start).empty());
      EXPECT_NE(nwp_ble_sim_test_state().test, NwpBleTestState::Test::None);
      per_test::leave(terminal);

      const NwpSimState state = nwp_sim_state();
      EXPECT_TRUE(state.running);
      EXPECT_TRUE(state.wlan_radio_on);
      EXPECT_EQ(state.region_code, SL_WIFI_REGION_WORLD_DOMAIN);
      EXPECT_EQ(nwp_ble_sim_test_state().test, NwpBleTestState::Test::None);
      for (const world::BleRfBench::Emission &emission : world.bench.emissions()) {
        EXPECT_NE(emission.stop_ns, 0u);
      }
      EXPECT_EQ(local_name(), kServiceName);
      EXPECT_EQ(host_scan(), 1);
      EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
    });
  }
}

// The services' advertising holds the radio: the tool's test is refused
// and the advertising goes on.
TEST(BlePerTools, ARadioThatAdvertisesRefusesTheTests) {
  per_test::run([](per_test::World &, cli_test::Terminal &terminal) {
    boot_as_the_services_do();
    rsi_ble_req_adv_t advertising = {};
    advertising.status = 1;
    advertising.adv_type = RSI_BLE_ADV_TYPE_CONNECTABLE_UNDIRECTED;
    advertising.filter_type = RSI_BLE_ADV_FILTER_ANY;
    advertising.adv_int_min = 160;
    advertising.adv_int_max = 160;
    advertising.own_addr_type = RSI_BLE_OWN_ADDR_PUBLIC;
    advertising.adv_channel_map = 0x07;
    ASSERT_EQ(rsi_ble_start_advertising_with_values(&advertising), 0);
    per_test::open(terminal, "ble_per_test", "start_app: 1");
    EXPECT_EQ(run_line(terminal, "tx"),
              (Lines{"\033[31mFailed to start BLE PER TX test, error code: 0x00004E01\033[0m"}));
    EXPECT_EQ(run_line(terminal, "rx"),
              (Lines{"\033[31mFailed to start BLE PER RX test, error code: 0x00004E01", "\033[0m"}));
    per_test::leave(terminal);
    per_test::open(terminal, "ble_test", "Local device address 02:17:91:7A:00:02");
    EXPECT_EQ(run_line(terminal, "rx"), (Lines{"\033[31mFailed to start Rx test mode\033[0m"}));
    per_test::leave(terminal);
    EXPECT_TRUE(nwp_ble_sim_state().advertising.on);
    EXPECT_EQ(rsi_ble_stop_advertising(), 0);
    EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  });
}

}  // namespace
