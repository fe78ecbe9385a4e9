// Firmware version, station MAC and BLE address from the network processor's
// configuration, and their failures.
#include "nwp_test_support.h"
#include "rsi_bt_common_apis.h"

namespace {

using NwpDeviceIdentityTest = NwpTest;

// The version fields sit in aggregate order, so 0x17 is chip_id, 12 is minor and 0x105 is
// build_num. 0x105 does not fit in a byte: a build number cut to eight bits would read 5 and fail.
TEST_F(NwpDeviceIdentityTest, AnswersComeFromTheConfiguration) {
  NwpSimConfig config = nwp_sim_default_config();
  config.firmware_version = {0x17, 0x11, 2, 12, 1, 3, 0, 0x105};
  config.wifi_mac = {{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
  const uint8_t bt[6] = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  std::copy(bt, bt + 6, config.bt_address);
  // No restart follows, so the calls below have to answer from the new configuration at once.
  nwp_sim_configure(config);

  sl_wifi_firmware_version_t version{};
  ASSERT_EQ(sl_wifi_get_firmware_version(&version), SL_STATUS_OK);
  EXPECT_EQ(version.chip_id, 0x17);
  EXPECT_EQ(version.rom_id, 0x11);
  EXPECT_EQ(version.minor, 12);
  EXPECT_EQ(version.patch_num, 3);
  EXPECT_EQ(version.build_num, 0x105);

  // Both client interface values must give the one station MAC.
  for (sl_wifi_interface_t interface : {SL_WIFI_CLIENT_INTERFACE, SL_WIFI_CLIENT_2_4GHZ_INTERFACE}) {
    sl_mac_address_t mac{};
    ASSERT_EQ(sl_wifi_get_mac_address(interface, &mac), SL_STATUS_OK);
    EXPECT_EQ(Bytes(mac.octet, mac.octet + 6), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
  }

  uint8_t address[6] = {};
  ASSERT_EQ(rsi_bt_get_local_device_address(address), 0);
  EXPECT_EQ(Bytes(address, address + 6), Bytes(bt, bt + 6));
}

// The AP interface is refused as unsupported even with a valid pointer. The Bluetooth call returns
// int32_t, so expected statuses are cast before comparing.
TEST_F(NwpDeviceIdentityTest, FailuresOfTheIdentityCalls) {
  sl_mac_address_t mac{};
  EXPECT_EQ(sl_wifi_get_mac_address(SL_WIFI_AP_INTERFACE, &mac), SL_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(sl_wifi_get_mac_address(SL_WIFI_CLIENT_INTERFACE, nullptr), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(sl_wifi_get_firmware_version(nullptr), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(rsi_bt_get_local_device_address(nullptr), static_cast<int32_t>(SL_STATUS_NULL_POINTER));

  // With no count given, the fault hits one call. The buffer must be checked for zeros before the
  // next call, which succeeds.
  nwp_sim_inject_fault(NwpCommand::BtAddress, SL_STATUS_FAIL);
  uint8_t address[6] = {};
  EXPECT_EQ(rsi_bt_get_local_device_address(address), static_cast<int32_t>(SL_STATUS_FAIL));
  EXPECT_EQ(Bytes(address, address + 6), Bytes(6, 0));
  EXPECT_EQ(rsi_bt_get_local_device_address(address), 0);
}

}  // namespace
