/*
 * Boots a simulated network processor for each test: the simulator is reset, an in-memory flash is
 * installed, and only then is sl_wifi_init called. Teardown uninstalls the flash while the fixture
 * still owns it, then resets the simulator.
 */
#include "nwp_test_support.h"

#include <cstring>

#include "chip_flash.h"

// Reads two digits at a time, so "0aff" gives 0x0a, 0xff. An odd last digit is dropped, and a pair
// such as "zz" makes std::stoul throw.
Bytes from_hex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

Bytes from_text(const std::string &text) { return Bytes(text.begin(), text.end()); }

sl_wifi_device_configuration_t client_configuration(uint16_t oper_mode) {
  sl_wifi_device_configuration_t configuration{};
  configuration.boot_option = LOAD_NWP_FW;
  configuration.band = SL_WIFI_BAND_MODE_2_4GHZ;
  configuration.region_code = SL_WIFI_REGION_WORLD_DOMAIN;
  configuration.boot_config.oper_mode = oper_mode;
  configuration.boot_config.coex_mode = SL_WIFI_SYSTEM_WLAN_BLE_MODE;
  configuration.boot_config.feature_bit_map = 0x00200037;
  configuration.ta_pool = {1, 1, 1};
  return configuration;
}

void NwpTest::SetUp() {
  nwp_sim_reset();
  flash_ = std::make_unique<NorFlash>(kChipFlashGeometry);
  chip_flash_install(flash_.get());
  const sl_wifi_device_configuration_t configuration = client_configuration();
  ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
}

void NwpTest::TearDown() {
  chip_flash_install(nullptr);
  nwp_sim_reset();
}

void NwpTest::power_off() { ASSERT_EQ(sl_wifi_deinit(), SL_STATUS_OK); }
