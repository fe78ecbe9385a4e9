// Device information properties: the list with both separators, the boot
// record's flags, and an NWP that does not answer.
#include <gtest/gtest.h>

#include <utility>

#include "crypto_fixture.h"
#include "nwp_sim.h"
#include "version/version.h"
#include "vuno_hal/info.h"

namespace {

using crypto_test::Bytes;
using Property = std::pair<std::string, std::string>;

// Collects what the callback receives. Both vectors grow together, so last[i] belongs to
// properties[i].
struct Listing {
  std::vector<Property> properties;
  std::vector<bool> last;
};

// Called once for each property. It copies both strings, so the listing does not depend on how
// long the caller keeps them; context must point to a Listing.
void collect(const char *key, const char *value, bool last, void *context) {
  auto *listing = static_cast<Listing *>(context);
  listing->properties.emplace_back(key, value);
  listing->last.push_back(last);
}

// Boot-record bytes of a device with some security features on.
void program_boot_record(NorFlash &flash) {
  // Pairs of an offset from the start of the record and the byte to store there. Bytes that are
  // not named keep the erased value 0xFF, so a feature that should read as off needs its bit
  // cleared here.
  const std::pair<uint16_t, uint8_t> kBytes[] = {
      {337, 0x40},  // NWP secure boot; no NWP anti-rollback
      {338, 0x05},  // NWP and M4 signature validation; no M4 anti-rollback
      {343, 0x04},  // NWP firmware encryption 2: xts
      {345, 0x10},  // M4 secure boot, M4 firmware not encrypted
      {350, 0x20},  // NWP JTAG disabled
      {354, 0x00},  // M4 JTAG and access from the NWP's secure side allowed
      {357, 0x10},  // M4 encryption mode 1: ctr
      {404, 0x0A},  // variant
  };
  for (const auto &[offset, value] : kBytes) {
    ASSERT_EQ(flash.program(VUNO_HAL_INFO_MBR_ADDRESS + offset, &value, 1), FlashStatus::Ok);
  }
}

// The complete list in the order it must be reported. The tests below rely on the positions, such
// as 10 for the Wi-Fi MAC and 26 for the variant. Build data comes from version_get, so the list
// fits any build. The security entries follow from program_boot_record: the byte 0x0A at offset
// 404, for example, is reported as "0a".
std::vector<Property> expected_list() {
  const Version *v = version_get();
  return {
      {"sl_firmware_commit", v->git_hash},
      {"sl_firmware_commit_dirty", v->build_is_dirty ? "true" : "false"},
      {"sl_firmware_branch", v->git_branch},
      {"sl_firmware_version", v->version},
      {"sl_firmware_builddate", v->build_date},
      {"sl_firmware_target", "64"},
      {"sl_firmware_api_major", "0"},
      {"sl_firmware_api_minor", "0"},
      {"sl_firmware_origin_fork", v->firmware_origin},
      {"sl_firmware_origin_git", v->git_origin},
      {"sl_wifi_mac", "02:17:91:7a:00:01"},
      {"sl_ble_mac", "02:17:91:7a:00:02"},
      {"sl_nwp_firmware", "1711.2.11.1.0.0.6"},
      {"sl_nwp_antirollback", "false"},
      {"sl_nwp_signature", "true"},
      {"sl_nwp_encrypt", "xts"},
      {"sl_nwp_secureboot", "true"},
      {"sl_m4_antirollback", "false"},
      {"sl_m4_signature", "true"},
      {"sl_m4_encrypt", "false"},
      {"sl_m4_secureboot", "true"},
      {"sl_m4_encryptionmode", "ctr"},
      {"sl_m4_accessfromtass", "true"},
      {"sl_m4_debug", "true"},
      {"sl_enclave_valid", "false"},
      {"sl_nwp_debug", "false"},
      {"sl_mbr_variant", "0a"},
  };
}

// Has run fill the boot record through its prepare_flash hook. A test that leaves this setup out
// sees an erased record.
crypto_test::Setup with_boot_record() {
  crypto_test::Setup setup;
  setup.prepare_flash = program_boot_record;
  return setup;
}

TEST(DeviceInfo, ThePropertyListInOrder) {
  static Listing listing;
  auto out = crypto_test::run([] { vuno_hal_info_get(collect, '_', &listing); }, with_boot_record());
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  EXPECT_EQ(listing.properties, expected_list());
  // An ASSERT, because the loop below would read past the end of a shorter list.
  ASSERT_EQ(listing.last.size(), 27u);
  // The flag marks the end of the list for the receiver, so it may be set on entry 26 and on no
  // entry before it.
  for (size_t i = 0; i < 26; ++i) EXPECT_FALSE(listing.last[i]) << i;
  EXPECT_TRUE(listing.last[26]);
  EXPECT_EQ(out.log.find("Failed to get NWP info"), std::string::npos);
}

// With dots, sl.firmware.commit would be a value and also the parent of sl.firmware.commit.dirty.
// The hash therefore moves one level down, and the branch gets a level of its own too. All other
// keys change only in their separator: sl_wifi_mac becomes sl.wifi.mac.
TEST(DeviceInfo, TheDotSeparatorNestsHashAndBranch) {
  static Listing listing;
  auto out = crypto_test::run([] { vuno_hal_info_get(collect, '.', &listing); }, with_boot_record());
  ASSERT_FALSE(out.halted) << out.halt_reason;
  std::vector<Property> expected = expected_list();
  for (Property &p : expected) {
    for (char &c : p.first) c = c == '_' ? '.' : c;
  }
  expected[0].first = "sl.firmware.commit.hash";
  expected[2].first = "sl.firmware.branch.name";
  EXPECT_EQ(listing.properties, expected);
}

// Silence from the NWP must not shorten the list or stop the device: all 27 entries still arrive,
// and the three that the NWP supplies read "unknown". The run has no boot record either, so it
// also shows what erased flash gives.
TEST(DeviceInfo, AnNwpThatDoesNotAnswerLeavesItsValuesUnknown) {
  static Listing listing;
  auto out = crypto_test::run([] {
    nwp_sim_set_unresponsive(true);
    vuno_hal_info_get(collect, '_', &listing);
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(out.heap_leak, 0);
  ASSERT_EQ(listing.properties.size(), 27u);
  EXPECT_EQ(listing.properties[10], Property("sl_wifi_mac", "unknown"));
  EXPECT_EQ(listing.properties[11], Property("sl_ble_mac", "unknown"));
  EXPECT_EQ(listing.properties[12], Property("sl_nwp_firmware", "unknown"));
  // The API version is reported without the NWP's help.
  EXPECT_EQ(listing.properties[6], Property("sl_firmware_api_major", "0"));
  EXPECT_EQ(listing.properties[7], Property("sl_firmware_api_minor", "0"));
  // An erased boot record reads all ones: every bit set.
  EXPECT_EQ(listing.properties[15], Property("sl_nwp_encrypt", "unknown"));
  // False, because a set bit 0x20 means that JTAG is disabled, and 0xFF includes that bit.
  EXPECT_EQ(listing.properties[25], Property("sl_nwp_debug", "false"));
  EXPECT_EQ(listing.properties[26], Property("sl_mbr_variant", "ff"));
  EXPECT_NE(out.log.find("[E][VunoHalInfo] \033[0mFailed to get NWP info\r\n"), std::string::npos) << out.log;
}

// Pins the retry limit from both sides: after nine failures the tenth try still gets the address,
// while ten failures use up all tries.
TEST(DeviceInfo, TheNwpIsAskedUpToTenTimes) {
  static Listing nine, ten;
  // The first query consumes all nine of its faults, so the second starts with just the ten that
  // are set up for it.
  auto out = crypto_test::run([] {
    // The Wi-Fi MAC, the last of the three reads, fails nine times, then ten.
    nwp_sim_inject_fault(NwpCommand::MacAddress, SL_STATUS_TIMEOUT, 9);
    vuno_hal_info_get(collect, '_', &nine);
    nwp_sim_inject_fault(NwpCommand::MacAddress, SL_STATUS_TIMEOUT, 10);
    vuno_hal_info_get(collect, '_', &ten);
  });
  ASSERT_FALSE(out.halted) << out.halt_reason;
  EXPECT_EQ(nine.properties[10], Property("sl_wifi_mac", "02:17:91:7a:00:01"));
  EXPECT_EQ(ten.properties[10], Property("sl_wifi_mac", "unknown"));
  // What a failed try did read is kept.
  EXPECT_EQ(ten.properties[12], Property("sl_nwp_firmware", "1711.2.11.1.0.0.6"));
  size_t failures = 0;
  // The search goes on one character after the last hit; from the hit itself it would find the
  // same place forever. The one line expected belongs to the query that gave up, as single failed
  // tries are not logged.
  for (size_t at = out.log.find("Failed to get NWP info"); at != std::string::npos;
       at = out.log.find("Failed to get NWP info", at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 1u);
}

// Covers the names behind sl_nwp_encrypt and sl_m4_encryptionmode in the lists above. Number 3 is
// the first without a name.
TEST(DeviceInfo, EncryptionModeNames) {
  EXPECT_STREQ(vuno_hal_info_get_encryption_mode(0), "none");
  EXPECT_STREQ(vuno_hal_info_get_encryption_mode(1), "ctr");
  EXPECT_STREQ(vuno_hal_info_get_encryption_mode(2), "xts");
  EXPECT_STREQ(vuno_hal_info_get_encryption_mode(3), "unknown");
}

}  // namespace
