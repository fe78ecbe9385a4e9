// Start and stop of the network processor, what every command answers while
// it is off or silent, and fault injection.
#include <functional>

#include "nwp_test_support.h"
#include "rsi_bt_common_apis.h"
#include "sl_si91x_aes.h"
#include "sl_si91x_common_flash.h"
#include "sl_si91x_ecdsa.h"
#include "sl_si91x_hmac.h"
#include "sl_si91x_sha.h"
#include "sl_si91x_trng.h"
#include "sl_si91x_wrap.h"

namespace {

using NwpStateTest = NwpTest;

TEST_F(NwpStateTest, BootRunsInTheConfiguredMode) {
  for (uint16_t mode : {SL_WIFI_CLIENT_MODE, SL_WIFI_ENTERPRISE_CLIENT_MODE,
                        SL_WIFI_ACCESS_POINT_MODE, SL_WIFI_TRANSMIT_TEST_MODE,
                        SL_WIFI_CONCURRENT_MODE}) {
    SCOPED_TRACE(mode);
    // Needed on each pass, since an init while running is refused with
    // SL_STATUS_ALREADY_INITIALIZED.
    power_off();
    EXPECT_FALSE(nwp_sim_state().running);
    const sl_wifi_device_configuration_t configuration = client_configuration(mode);
    ASSERT_EQ(sl_wifi_init(&configuration, nullptr, sl_wifi_default_event_handler), SL_STATUS_OK);
    // A copy taken after boot, so the three checks look at one moment.
    const NwpSimState state = nwp_sim_state();
    EXPECT_TRUE(state.running);
    EXPECT_EQ(state.oper_mode, mode);
    EXPECT_EQ(state.coex_mode, SL_WIFI_SYSTEM_WLAN_BLE_MODE);
  }
}

TEST_F(NwpStateTest, RefusedBootsLeaveItOff) {
  power_off();
  // Mode 7 is not among the modes that boot above, and `other_boot` differs from a working
  // configuration in its boot option alone.
  sl_wifi_device_configuration_t unknown_mode = client_configuration(7);
  sl_wifi_device_configuration_t other_boot = client_configuration();
  other_boot.boot_option = 0x42;
  EXPECT_EQ(sl_wifi_init(nullptr, nullptr, nullptr), SL_STATUS_NULL_POINTER);
  EXPECT_EQ(sl_wifi_init(&unknown_mode, nullptr, nullptr), SL_STATUS_NOT_SUPPORTED);
  EXPECT_EQ(sl_wifi_init(&other_boot, nullptr, nullptr), SL_STATUS_NOT_SUPPORTED);
  EXPECT_FALSE(nwp_sim_state().running);
}

// The second init asks for access point mode, and the mode still reads client afterwards: a
// refused init changes nothing.
TEST_F(NwpStateTest, SecondInitAndDeinitWhileOffAreRefused) {
  const sl_wifi_device_configuration_t ap = client_configuration(SL_WIFI_ACCESS_POINT_MODE);
  EXPECT_EQ(sl_wifi_init(&ap, nullptr, nullptr), SL_STATUS_ALREADY_INITIALIZED);
  EXPECT_EQ(nwp_sim_state().oper_mode, SL_WIFI_CLIENT_MODE);
  power_off();
  EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_NOT_INITIALIZED);
}

// One call of every command family, as the firmware makes it.
struct Command {
  const char *name;
  std::function<sl_status_t()> call;
};

// The lambdas run after this function has returned, so the buffers they use are static. They are
// shared too: one command's output may be the next one's input, which is harmless as the tests
// look only at statuses.
std::vector<Command> every_command() {
  static uint8_t out[128];
  static uint32_t words[4] = {1, 2, 3, 4};
  return {
      {"flash read", [] { return sl_si91x_command_to_read_common_flash(0, 16, out); }},
      {"flash program", [] { return sl_si91x_command_to_write_common_flash(0, out, 16, 0); }},
      {"flash erase", [] { return sl_si91x_command_to_write_common_flash(0, nullptr, 4096, 1); }},
      {"aes", [] {
         sl_si91x_aes_config_t config{};
         config.aes_mode = SL_SI91X_AES_ECB;
         config.encrypt_decrypt = SL_SI91X_AES_ENCRYPT;
         config.msg = out;
         config.msg_length = 16;
         config.key_config.key_size = 16;
         // The output starts 64 bytes in, clear of the 16-byte message at the front.
         return sl_si91x_aes(&config, out + 64);
       }},
      {"ecdsa", [] {
         // Must not be all zeros, because a zero scalar is refused as an invalid parameter and
         // would hide the state being tested.
         static const uint8_t scalar[32] = {1, 2, 3};
         sl_si91x_ecdsa_config_t config{};
         config.ecdsa_operation = SL_SI91X_ECDSA_GENERATE_SIGN;
         config.curve_id = SL_SI91X_ECC_SECP256R1;
         config.sha_mode = SL_SI91X_ECDSA_SHA_256;
         config.private_key = scalar;
         config.private_key_length = sizeof(scalar);
         config.message = out;
         config.message_length = 3;
         // Room for the longest P-256 signature; a smaller capacity could end in
         // SL_STATUS_WOULD_OVERFLOW.
         config.signature_length = 72;
         return sl_si91x_ecdsa(&config, out);
       }},
      {"hmac", [] {
         // Key and message stay null with zero length, which the engine accepts.
         sl_si91x_hmac_config_t config{};
         config.hmac_mode = SL_SI91X_HMAC_SHA_256;
         return sl_si91x_hmac(&config, out);
       }},
      {"sha", [] { return sl_si91x_sha(SL_SI91X_SHA_256, out, 3, out + 64); }},
      {"wrap", [] {
         // Static, so it keeps its contents between calls; the two fields set below are assigned
         // afresh each time.
         static sl_si91x_wrap_config_t config{};
         config.key_size = 16;
         config.wrap_iv_mode = SL_SI91X_WRAP_IV_CBC_MODE;
         return sl_si91x_wrap(&config, out);
       }},
      {"trng entropy", [] { return sl_si91x_trng_entropy(); }},
      {"trng key", [] { return sl_si91x_trng_program_key(words, 4); }},
      {"trng draw", [] { return sl_si91x_trng_get_random_num(words, 16); }},
      {"firmware version", [] {
         sl_wifi_firmware_version_t version;
         return sl_wifi_get_firmware_version(&version);
       }},
      {"mac", [] {
         sl_mac_address_t mac;
         return sl_wifi_get_mac_address(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, &mac);
       }},
      {"bt address", [] { return static_cast<sl_status_t>(rsi_bt_get_local_device_address(out)); }},
  };
}

// Gives the two tests that follow their meaning: the same calls succeed here, so their failures
// there come from the processor's state and not from a bad request.
TEST_F(NwpStateTest, EveryCommandWorksWhileRunning) {
  for (const Command &command : every_command()) {
    EXPECT_EQ(command.call(), SL_STATUS_OK) << command.name;
  }
}

TEST_F(NwpStateTest, EveryCommandIsRefusedWhileOff) {
  power_off();
  for (const Command &command : every_command()) {
    EXPECT_EQ(command.call(), SL_STATUS_NOT_INITIALIZED) << command.name;
  }
}

TEST_F(NwpStateTest, AnUnresponsiveNetworkProcessorTimesOut) {
  // Silent is not the same as off: the processor still counts as running, so commands time out and
  // are not refused as uninitialised.
  nwp_sim_set_unresponsive(true);
  for (const Command &command : every_command()) {
    EXPECT_EQ(command.call(), SL_STATUS_TIMEOUT) << command.name;
  }
  // A stop that times out leaves it running, so it must respond again before the stop can succeed.
  // A boot that times out likewise leaves it off.
  EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_TIMEOUT);
  EXPECT_TRUE(nwp_sim_state().running);
  nwp_sim_set_unresponsive(false);
  EXPECT_EQ(sl_wifi_deinit(), SL_STATUS_OK);
  nwp_sim_set_unresponsive(true);
  const sl_wifi_device_configuration_t configuration = client_configuration();
  EXPECT_EQ(sl_wifi_init(&configuration, nullptr, nullptr), SL_STATUS_TIMEOUT);
  EXPECT_FALSE(nwp_sim_state().running);
}

TEST_F(NwpStateTest, FaultStrikesAfterItsCountForItsLength) {
  // With `after` 1 and `count` 2, the first call passes, the second and third fail, and the fourth
  // passes again.
  nwp_sim_inject_fault(NwpCommand::TrngEntropy, SL_STATUS_FAIL, /*count=*/2, /*after=*/1);
  const sl_status_t expected[] = {SL_STATUS_OK, SL_STATUS_FAIL, SL_STATUS_FAIL, SL_STATUS_OK};
  for (sl_status_t status : expected) EXPECT_EQ(sl_si91x_trng_entropy(), status);
  // Other commands are not touched.
  uint32_t word = 0;
  // The draw works because the fault is tied to the entropy command.
  EXPECT_EQ(sl_si91x_trng_get_random_num(&word, 4), SL_STATUS_OK);
}

TEST_F(NwpStateTest, FaultForeverAndBootFault) {
  // 0x1234 is handed back unchanged, so an injected status need not be a named one.
  nwp_sim_inject_fault(NwpCommand::Sha, 0x1234, kNwpFaultForever);
  uint8_t digest[32];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sl_si91x_sha(SL_SI91X_SHA_256, digest, 1, digest), 0x1234u);

  // A boot can only be tried from the off state. The fault is used up by the first init, so the
  // second succeeds with the same configuration.
  power_off();
  nwp_sim_inject_fault(NwpCommand::Boot, SL_STATUS_FAIL);
  const sl_wifi_device_configuration_t configuration = client_configuration();
  EXPECT_EQ(sl_wifi_init(&configuration, nullptr, nullptr), SL_STATUS_FAIL);
  EXPECT_FALSE(nwp_sim_state().running);
  EXPECT_EQ(sl_wifi_init(&configuration, nullptr, nullptr), SL_STATUS_OK);
}

}  // namespace
