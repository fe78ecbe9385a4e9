// The device-information hook end to end: once the link is up and the
// network processor runs, the host receives every property on channel 9,
// one 259-byte frame each, in the list's order, only the last flagged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "services_fixture.h"
#include "sl_info.h"
#include "vuno/record.h"

namespace {

using services_test::Bytes;

struct Property {
  std::string key;
  std::string value;
  // Kept as the raw byte, so the tests can require exactly 0 or 1.
  uint8_t is_last;
};

// Decodes one frame; the fields must be NUL-terminated within 129 bytes.
Property decode(const Bytes &frame) {
  // Expectations rather than assertions, because gtest's ASSERT macros cannot be used in a
  // function that returns a value; the code below must therefore cope with a bad frame.
  EXPECT_EQ(frame.size(), sizeof(SlInfoIntercomFrame));
  SlInfoIntercomFrame f{};
  // A short frame fills just the start of the zeroed struct and a long one is cut, so the copy
  // stays within both buffers.
  if (!frame.empty()) memcpy(&f, frame.data(), std::min(frame.size(), sizeof f));
  EXPECT_NE(memchr(f.key, 0, sizeof f.key), nullptr);
  EXPECT_NE(memchr(f.value, 0, sizeof f.value), nullptr);
  // Terminates the fields even when the checks above failed, so that building the strings cannot
  // read past a field.
  f.key[sizeof f.key - 1] = 0;
  f.value[sizeof f.value - 1] = 0;
  return {f.key, f.value, f.is_last};
}

// The expected keys in sending order, matched to frames by index. Adding a property means adding
// it here at its place and raising the count of 27 in the tests below.
const char *const kKeys[] = {
    "sl_firmware_commit", "sl_firmware_commit_dirty", "sl_firmware_branch", "sl_firmware_version",
    "sl_firmware_builddate", "sl_firmware_target", "sl_firmware_api_major", "sl_firmware_api_minor",
    "sl_firmware_origin_fork", "sl_firmware_origin_git", "sl_wifi_mac", "sl_ble_mac", "sl_nwp_firmware",
    "sl_nwp_antirollback", "sl_nwp_signature", "sl_nwp_encrypt", "sl_nwp_secureboot", "sl_m4_antirollback",
    "sl_m4_signature", "sl_m4_encrypt", "sl_m4_secureboot", "sl_m4_encryptionmode", "sl_m4_accessfromtass",
    "sl_m4_debug", "sl_enclave_valid", "sl_nwp_debug", "sl_mbr_variant",
};

TEST(SlInfo, TheHostReceivesEveryPropertyOnceWithOnlyTheLastFlagged) {
  static long leak;
  auto out = services_test::run([] {
    ASSERT_TRUE(services_test::start_link());
    // Read once the link is up, so that the link's own allocations do not count against the hook.
    const size_t before = services_test::heap_free();
    services_test::start_hook(sl_info_on_system_start, 1024);
    ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdSlInfo, 27));
    // The hook's thread is reclaimed once it has ended.
    ASSERT_TRUE(services_test::wait_until([&] { return services_test::heap_free() == before; }, 100));
    leak = static_cast<long>(before) - static_cast<long>(services_test::heap_free());
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(leak, 0);
  const auto frames = services_test::received(out, IntercomChannelIdSlInfo);
  // Has to be an assertion: the loop indexes kKeys with the frame number.
  ASSERT_EQ(frames.size(), 27u);
  for (size_t n = 0; n < frames.size(); ++n) {
    const Property p = decode(frames[n]);
    EXPECT_EQ(p.key, kKeys[n]);
    EXPECT_EQ(p.is_last, n + 1 == frames.size() ? 1 : 0) << p.key;
    if (p.key == "sl_firmware_api_major" || p.key == "sl_firmware_api_minor") { EXPECT_EQ(p.value, "0"); }
    if (p.key == "sl_enclave_valid") { EXPECT_EQ(p.value, "false"); }  // an erased key store
    // Six two-digit bytes and five separators: 12 + 5 = 17 characters.
    if (p.key == "sl_wifi_mac") { EXPECT_EQ(p.value.size(), 17u) << p.value; }  // the NWP answered
  }
  // The whole log under this tag must be these two lines, so an extra warning or error fails the
  // test too.
  const auto lines = services_test::lines_tagged(out.log, "SlInfo");
  EXPECT_EQ(lines, (std::vector<std::string>{"[D] Sending info ...", "[D] Info sent"}));
}

TEST(SlInfo, NothingIsSentBeforeTheNetworkProcessorRuns) {
  services_test::Setup setup;
  // Withholds the "wifi" record that the hook waits for, so the test decides when it appears.
  setup.create_wifi_record = false;
  // Starts at an impossible count, so the 0 expected below must come from the reading taken during
  // the run.
  static size_t early = 99;
  auto out = services_test::run(
      [] {
        ASSERT_TRUE(services_test::start_link());
        services_test::start_hook(sl_info_on_system_start, 1024);
        vTaskDelay(3000);
        early = services_test::received(IntercomChannelIdSlInfo).size();
        // Static because the record is given its address and stays in use after this scope ends.
        static uint8_t wifi_state;
        vuno_record_create("wifi", &wifi_state);  // as the Wi-Fi service does once the NWP runs
        ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdSlInfo, 27));
      },
      setup);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(early, 0u);
  EXPECT_EQ(services_test::received(out, IntercomChannelIdSlInfo).size(), 27u);
}

// The field limits, through the callback itself: texts up to 128
// characters arrive whole, longer ones cut to 128, always terminated, the
// rest of each field zero.
TEST(SlInfo, KeysAndValuesAreCutTo128Characters) {
  struct Case {
    size_t key_length;
    size_t value_length;
  };
  // Lengths on both sides of the limit: 127 and 128 arrive whole, 129 is the first to lose a
  // character, and 0 gives an empty field. Static so that the lambda can use the table without
  // capturing.
  static const Case kCases[] = {{0, 0}, {1, 127}, {128, 128}, {129, 129}, {400, 1000}};
  auto out = services_test::run([] {
    ASSERT_TRUE(services_test::start_link());
    auto *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
    IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdSlInfo, nullptr, nullptr);
    for (const Case &c : kCases) {
      const std::string key(c.key_length, 'k'), value(c.value_length, 'v');
      // The loop variable is a reference into the table, so comparing addresses flags the fifth
      // case alone; this 4 and the one in the is_last check below must follow the table's length.
      sl_info_property_callback(key.c_str(), value.c_str(), &c == &kCases[4], channel);
    }
    ASSERT_TRUE(services_test::wait_for_payloads(IntercomChannelIdSlInfo, std::size(kCases)));
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const auto frames = services_test::received(out, IntercomChannelIdSlInfo);
  ASSERT_EQ(frames.size(), std::size(kCases));
  for (size_t n = 0; n < frames.size(); ++n) {
    const Case &c = kCases[n];
    const Property p = decode(frames[n]);
    EXPECT_EQ(p.key, std::string(std::min<size_t>(c.key_length, 128), 'k'));
    EXPECT_EQ(p.value, std::string(std::min<size_t>(c.value_length, 128), 'v'));
    EXPECT_EQ(p.is_last, n == 4 ? 1 : 0);
    // Looks at the raw frame, since a decoded string ends at the first NUL and would hide leftover
    // bytes. For the key of length 1, bytes 1 to the end of the field must be zero; the value
    // field starts at SL_INFO_FIELD_SIZE.
    for (size_t i = std::min<size_t>(c.key_length, 128); i < SL_INFO_FIELD_SIZE; ++i) EXPECT_EQ(frames[n][i], 0);
    for (size_t i = std::min<size_t>(c.value_length, 128); i < SL_INFO_FIELD_SIZE; ++i) {
      EXPECT_EQ(frames[n][SL_INFO_FIELD_SIZE + i], 0);
    }
  }
}

}  // namespace
