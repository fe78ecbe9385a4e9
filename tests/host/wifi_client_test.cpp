// The host's Wi-Fi client: request images byte for byte, response images
// decoded per type, reports, and the channel-2 framing of Ethernet frames.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "host_intercom/clients/wifi.h"

namespace {

namespace wifi = host_intercom::wifi;

// Header shared by the response types: type in byte 0, status in byte 1, and the body from byte 4
// on. The helpers below fill in their bodies by offset.
std::vector<uint8_t> response_image(uint8_t type, uint8_t status) {
  std::vector<uint8_t> image(1016, 0);
  image[0] = type;
  image[1] = status;
  return image;
}

// The layout is 1 type byte, 34 for the network name, 64 for the password and 1 at the end, which
// makes 100. Requests without fields leave everything after the type zero.
TEST(HostWifiRequests, ImagesAreHundredBytesWithTheFieldsInPlace) {
  for (auto type : {wifi::RequestType::Init, wifi::RequestType::Scan, wifi::RequestType::Disconnect}) {
    std::vector<uint8_t> expected(100, 0);
    expected[0] = static_cast<uint8_t>(type);
    EXPECT_EQ(wifi::encode_request(type), expected);
  }
  const std::vector<uint8_t> connect = wifi::encode_connect("home", "correct horse", 2);
  ASSERT_EQ(connect.size(), 100u);
  std::vector<uint8_t> expected(100, 0);
  expected[0] = 2;
  std::memcpy(expected.data() + 1, "home", 4);
  std::memcpy(expected.data() + 35, "correct horse", 13);
  expected[99] = 2;
  // Comparing whole images also proves that the unused rest of each text field is zero.
  EXPECT_EQ(connect, expected);
  // Full fields have no NUL; longer texts are cut to them.
  const std::vector<uint8_t> full = wifi::encode_connect(std::string(40, 's'), std::string(70, 'p'), 4);
  EXPECT_EQ(std::string(full.begin() + 1, full.begin() + 35), std::string(34, 's'));
  EXPECT_EQ(std::string(full.begin() + 35, full.begin() + 99), std::string(64, 'p'));
  EXPECT_EQ(full[99], 4);
}

struct ResponseCase {
  const char *name;
  std::vector<uint8_t> image;
  bool decodes;
  // Compared only if the image decodes; the rejected cases leave it empty.
  const char *described;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResponseCase. A failure then shows the case name and not a thousand bytes.
void PrintTo(const ResponseCase &c, std::ostream *out) { *out << c.name; }

std::vector<uint8_t> init_image() {
  std::vector<uint8_t> image = response_image(0, 0);
  const uint8_t mac[6] = {0x02, 0x17, 0x91, 0x7A, 0x00, 0x01};
  std::memcpy(image.data() + 4, mac, 6);
  return image;
}

// Entries are 36 bytes: 34 for the name, one for the security type, one for the signal strength as
// a positive number, so 41 is described as -41 dBm. The count sits behind the 28 entries, at 4 +
// 28 * 36 = 1012.
std::vector<uint8_t> scan_image(uint8_t count) {
  std::vector<uint8_t> image = response_image(1, 0);
  // Capped because a 29th entry would start at byte 1012, on the count itself. The count is still
  // stored as given, which is how the test makes one that is out of range.
  for (uint8_t n = 0; n < std::min<uint8_t>(count, 28); ++n) {
    // The first name fills all 34 bytes and has no NUL, so the decoder must stop at the end of the
    // field.
    const std::string name = n == 0 ? std::string(34, 'x') : "net" + std::to_string(n);
    std::memcpy(image.data() + 4 + 36 * n, name.data(), name.size());
    image[4 + 36 * n + 34] = n == 0 ? 2 : 7;
    image[4 + 36 * n + 35] = static_cast<uint8_t>(40 + n);
  }
  image[1012] = count;
  return image;
}

std::vector<uint8_t> info_image(uint8_t state) {
  std::vector<uint8_t> image = response_image(4, 0);
  image[4] = state;
  const uint8_t bssid[6] = {0x02, 0xA1, 0, 0, 0, 1};
  std::memcpy(image.data() + 5, bssid, 6);
  const int32_t rssi = -45;
  // A signed 32-bit value in the machine's byte order, unlike the positive single byte in a scan
  // entry. It starts at 12, which leaves byte 11 unused after the six address bytes.
  std::memcpy(image.data() + 12, &rssi, 4);
  image[16] = 6;
  return image;
}

class HostWifiResponses : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(HostWifiResponses, DecodeAndDescribe) {
  const ResponseCase &c = GetParam();
  const auto response = wifi::decode_response(c.image);
  // Has to be fatal: the description is meaningful only if the decoder agreed with the table.
  ASSERT_EQ(response.has_value(), c.decodes);
  if (response) {
    EXPECT_EQ(wifi::describe(*response), c.described);
  }
}

// An unknown status still decodes and is described by its number, while a wrong length or a count
// above 28 rejects the whole image. The lengths 1015 and 1017 lie on either side of the valid
// 1016.
INSTANTIATE_TEST_SUITE_P(
    Images, HostWifiResponses,
    ::testing::Values(
        ResponseCase{"Init", init_image(), true, "wifi init: ok, mac 02:17:91:7A:00:01"},
        ResponseCase{"InitFailed", response_image(0, 1), true, "wifi init: error"},
        ResponseCase{"ScanTwo", scan_image(2), true,
                     "wifi scan: ok, 2 networks: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\" wpa2 -40 dBm, \"net1\" "
                     "unsupported -41 dBm"},
        ResponseCase{"ScanNone", scan_image(0), true, "wifi scan: ok, 0 networks"},
        ResponseCase{"ScanCountPast28", scan_image(29), false, ""},
        ResponseCase{"ConnectRefused", response_image(2, 7), true, "wifi connect: authentication failed"},
        ResponseCase{"ConnectNotFound", response_image(2, 6), true, "wifi connect: access point not found"},
        ResponseCase{"Disconnect", response_image(3, 0), true, "wifi disconnect: ok"},
        ResponseCase{"Connected", info_image(1), true, "wifi state: connected, 02:A1:00:00:00:01 channel 6, -45 dBm"},
        ResponseCase{"Reconnecting", info_image(2), true, "wifi state: reconnecting"},
        ResponseCase{"UnknownStatus", response_image(3, 42), true, "wifi disconnect: unknown (42)"},
        ResponseCase{"Short", std::vector<uint8_t>(1015, 0), false, ""},
        ResponseCase{"Long", std::vector<uint8_t>(1017, 0), false, ""}));

std::vector<uint8_t> counting(size_t length) {
  std::vector<uint8_t> bytes(length);
  std::iota(bytes.begin(), bytes.end(), uint8_t{1});
  return bytes;
}

TEST(HostWifiFramer, SplitsAndJoinsEveryLengthAroundThePayloadSize) {
  for (size_t length : {14u, 60u, 1018u, 1019u, 1020u, 1514u, 1518u}) {
    const std::vector<uint8_t> frame = counting(length);
    const auto payloads = wifi::EthernetFramer::split(frame);
    // A payload shorter than 1019 marks the end of a frame, so a frame of exactly 1019 bytes needs
    // an empty payload behind it: 1019 / 1019 + 1 = 2. A frame of 1514 bytes gives 1019 + 495.
    ASSERT_EQ(payloads.size(), length / 1019 + 1) << length;
    for (size_t n = 0; n + 1 < payloads.size(); ++n) EXPECT_EQ(payloads[n].size(), 1019u);
    EXPECT_LT(payloads.back().size(), 1019u);
    wifi::EthernetFramer framer;
    std::optional<std::vector<uint8_t>> joined;
    for (size_t n = 0; n < payloads.size(); ++n) {
      joined = framer.add(payloads[n]);
      // Only the last payload may yield the frame; a value any earlier would mean it was cut
      // short.
      EXPECT_EQ(joined.has_value(), n + 1 == payloads.size()) << length;
    }
    EXPECT_EQ(joined, frame) << length;
  }
}

TEST(HostWifiFramer, AnOversizedFrameIsDroppedAndTheNextOneJoins) {
  wifi::EthernetFramer framer;
  const std::vector<uint8_t> full(1019, 0xEE);
  EXPECT_FALSE(framer.add(full));
  EXPECT_FALSE(framer.add(full));
  // The short payload ends the frame, so the 2048 bytes are dropped as one and counted once, and
  // the framer starts afresh with the next payload.
  EXPECT_FALSE(framer.add(std::vector<uint8_t>(10, 0xEE)));  // 2048 bytes in all
  EXPECT_EQ(framer.oversized(), 1u);
  const std::vector<uint8_t> next = counting(42);
  EXPECT_EQ(framer.add(next), next);
  // With nothing collected, an empty payload gives no result. After a full payload it would end
  // the frame, as the 1019-byte case above relies on.
  EXPECT_FALSE(framer.add({}));  // an empty transfer is no frame
}

}  // namespace
