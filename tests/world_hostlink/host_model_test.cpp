// The in-world host against a scripted device on USART0, on a hand-driven
// clock: it synchronises in both handshake variants, announces channels 0 to
// 9, reports what the device sends (input events as what they are), sends
// through act(), sets the status light once the device opened channel 3, and
// reports a device that has stopped once its heartbeat is 7 s overdue; with
// Wi-Fi it asks for Init, Scan and a Connect, each after the answer before.
#include "world_hostlink/host_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host_intercom/clients/wifi.h"
#include "host_intercom/frame.h"
#include "usart_device.h"
#include "vchip_bus.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/manual_core.h"

namespace world::hostlink {
namespace {

using host_intercom::Frame;
using host_intercom::HandshakeVariant;
using host_intercom::Time;
using testing::UsartDevice;
using vchip::siwx917::Chip;
using vchip::siwx917::ManualCore;

// Both sides use this string: the host gets it as its control string and handshake() sends it
// character by character, so the two cannot drift apart.
constexpr char kHash[] = "1a2b3c4d";

struct FreshBus {
  FreshBus() { vchip::bus_reset(); }
};

// The test plays the device: it sends and receives through `device` while stepping `core`, and the
// host model answers over the chip's UART line. What the host makes of it is read from `reports`
// or from the frames it sends back. Most tests start with bring_up(), as the host's ten
// announcements would otherwise be taken for the frames a test waits for.
class HostModelTest : public ::testing::TestWithParam<HandshakeVariant> {
 protected:
  explicit HostModelTest(std::vector<uint8_t> light_at_sync = {}, HostWifiOptions wifi = {}) {
    HostModelOptions options;
    options.control_string = kHash;
    options.variant = GetParam();
    options.light_at_sync = std::move(light_at_sync);
    options.wifi = std::move(wifi);
    // Stores each report with the time the host gave it, so tests can measure intervals and not
    // just look for text.
    options.report = [this](Time at, const std::string &text) { reports.emplace_back(at, text); };
    host.emplace(chip.uart_line(Chip::kUsart0), core, std::move(options));
  }

  // The device's side of the handshake: each character sent, then received
  // bytes skipped until it comes back.
  bool handshake() {
    // One deadline of 2 s for the whole string, not for each character.
    const uint64_t deadline = core.now_ns() + 2000000000ull;
    for (const char *c = kHash; *c; ++c) {
      // The next character goes out only once this one has come back. Other bytes received
      // meanwhile are dropped, so the loop copes with whatever the host sends of its own accord.
      device.put(static_cast<uint8_t>(*c));
      bool echoed = false;
      while (!echoed && core.now_ns() < deadline) {
        core.advance_by(1000);
        while (!echoed && device.rx_available()) echoed = device.get() == static_cast<uint8_t>(*c);
      }
      if (!echoed) return false;
    }
    return true;
  }

  Frame receive_frame() {
    Frame frame{};
    device.dma_receive(frame.data(), frame.size());
    const uint64_t limit = core.now_ns() + 100000000;
    while (!device.rx_done() && core.now_ns() < limit) core.advance_by(1000);
    // A timeout is recorded but does not stop the test; the caller then gets the frame as far as
    // it was filled, the rest zero.
    EXPECT_TRUE(device.rx_done());
    return frame;
  }

  void send_frame(uint8_t channel, std::vector<uint8_t> payload) {
    // Static, so the buffer given to the DMA outlives this call even if the wait ends with the
    // transfer unfinished. The next call overwrites it, so sends must follow one another.
    static Frame frame;
    host_intercom::build_frame(frame, channel, payload);
    device.dma_send(frame.data(), frame.size());
    const uint64_t limit = core.now_ns() + 100000000;
    while (!device.tx_done() && core.now_ns() < limit) core.advance_by(1000);
    core.advance_by(50000);  // the transmit FIFO empties
  }

  // Synchronises and takes the host's ten announcements.
  void bring_up() {
    // ASSERT_ macros return only from this function, which must be void for them; the calling test
    // carries on after a failure here.
    ASSERT_TRUE(handshake());
    for (uint8_t channel = 0; channel <= 9; ++channel) {
      const Frame frame = receive_frame();
      const host_intercom::ParsedFrame parsed = host_intercom::parse_frame(frame);
      ASSERT_EQ(parsed.error, host_intercom::FrameError::None);
      EXPECT_EQ(parsed.view.channel, host_intercom::kMetaChannel);
      // The announcements must come in channel order, each with the payload 0 and then the
      // channel. These ten frames are the base of the frames_queued counts below.
      EXPECT_EQ(std::vector<uint8_t>(parsed.view.payload.begin(), parsed.view.payload.end()),
                (std::vector<uint8_t>{0, channel}));
    }
  }

  // Gives the time of the first report that starts with `prefix`. As the result is an optional, a
  // report at time 0 still counts as found.
  std::optional<Time> reported(const std::string &prefix) const {
    for (const auto &[at, text] : reports) {
      if (text.rfind(prefix, 0) == 0) return at;
    }
    return std::nullopt;
  }

  // `host` stands last because it uses the chip and the core and its callback writes to `reports`;
  // it is therefore destroyed before all of them.
  FreshBus bus;
  ManualCore core;
  Chip chip{core};
  UsartDevice device{11250000, true};
  std::vector<std::pair<Time, std::string>> reports;
  std::optional<HostModel> host;
};

TEST_P(HostModelTest, SynchronisesAnnouncesAndReportsWhatItReceives) {
  bring_up();
  // The device opens a channel with the same payload as the host, 0 and then the channel number,
  // on the meta channel.
  send_frame(host_intercom::kMetaChannel, {0, 3});
  send_frame(3, {1, 2, 3});
  EXPECT_TRUE(reported("synchronised"));
  EXPECT_TRUE(reported("device ready: StatusLights"));
  EXPECT_TRUE(reported("frame ch 3 (3 bytes): 01 02 03"));
  EXPECT_TRUE(host->engine().device_announced(3));
}

TEST_P(HostModelTest, ActSendsOnAChannelTheDeviceAnnounced) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 7});
  bool accepted = false;
  host->act([&](host_intercom::Engine &engine, Time) { accepted = engine.send(7, std::vector<uint8_t>{9, 8, 7}); });
  // Checked right after act(), without moving the clock, so the function passed in must have run
  // before act() returned.
  ASSERT_TRUE(accepted);
  const Frame frame = receive_frame();
  const host_intercom::ParsedFrame parsed = host_intercom::parse_frame(frame);
  ASSERT_EQ(parsed.error, host_intercom::FrameError::None);
  EXPECT_EQ(parsed.view.channel, 7);
  EXPECT_EQ(std::vector<uint8_t>(parsed.view.payload.begin(), parsed.view.payload.end()),
            (std::vector<uint8_t>{9, 8, 7}));
}

TEST_P(HostModelTest, AStoppedDeviceIsReportedWhenItsHeartbeatIsOverdue) {
  bring_up();
  const std::optional<Time> synced = reported("synchronised");
  ASSERT_TRUE(synced);
  // The device stays silent after the handshake. The advance goes past the 7 s, but the report
  // carries its own time, so the difference below can be checked exactly.
  core.advance_by(8000000000ull);
  const std::optional<Time> failed = reported("link failed: device stopped (heartbeat lost)");
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed - *synced, std::chrono::milliseconds(7000));
}

TEST_P(HostModelTest, InputEventsAreReportedAsWhatTheyAre) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 0});
  send_frame(0, {0, 0, 1, 0});
  // The value is in the last two bytes, low byte first and signed: FC FF is 0xFFFC, which is -4.
  send_frame(0, {2, 0, 0xFC, 0xFF});
  send_frame(0, {1, 0, 3, 0});
  send_frame(0, {7, 0, 0, 0});  // not an input record: shown as a frame
  EXPECT_TRUE(reported("input: button Back press"));
  EXPECT_TRUE(reported("input: knob -4"));
  EXPECT_TRUE(reported("input: switch Apps"));
  EXPECT_TRUE(reported("frame ch 0 (4 bytes): 07 00 00 00"));
}

TEST_P(HostModelTest, TheDeviceInformationReportIsReportedPropertyByProperty) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 9});
  auto property = [](const std::string &key, const std::string &value, bool last) {
    // The key starts at 0, the value at 129 and the last-property flag is at 258: 129 + 129 + 1 =
    // 259 bytes. The zero fill ends both strings.
    std::vector<uint8_t> frame(259, 0);
    std::copy(key.begin(), key.end(), frame.begin());
    std::copy(value.begin(), value.end(), frame.begin() + 129);
    frame[258] = last ? 1 : 0;
    return frame;
  };
  send_frame(9, property("sl_firmware_api_major", "0", false));
  send_frame(9, property("sl_mbr_variant", "0a", true));
  send_frame(9, std::vector<uint8_t>(259, 'x'));  // no terminator: shown as a frame
  EXPECT_TRUE(reported("info: sl_firmware_api_major = 0"));
  EXPECT_TRUE(reported("info: sl_mbr_variant = 0a"));
  // Only the start of the line is compared; 'x' is 0x78, and the frame has 259 of them.
  EXPECT_TRUE(reported("frame ch 9 (259 bytes): 78 78"));
}

class HostModelLightTest : public HostModelTest {
 protected:
  // The test expects these six bytes back unchanged as the payload on channel 3.
  HostModelLightTest() : HostModelTest({0, 1, 0x00, 0xFF, 0x00, 0xFF}) {}
};

TEST_P(HostModelLightTest, SetsTheStatusLightOnceTheDeviceOpensChannel3) {
  bring_up();
  // Channel 0 is opened first to show that it does not trigger the light: the next frame from the
  // host must be the one for channel 3.
  send_frame(host_intercom::kMetaChannel, {0, 0});
  send_frame(host_intercom::kMetaChannel, {0, 3});
  const Frame frame = receive_frame();
  const host_intercom::ParsedFrame parsed = host_intercom::parse_frame(frame);
  ASSERT_EQ(parsed.error, host_intercom::FrameError::None);
  EXPECT_EQ(parsed.view.channel, 3u);
  EXPECT_EQ(std::vector<uint8_t>(parsed.view.payload.begin(), parsed.view.payload.end()),
            (std::vector<uint8_t>{0, 1, 0x00, 0xFF, 0x00, 0xFF}));
  // Once: a second announcement sends nothing more.
  send_frame(host_intercom::kMetaChannel, {0, 3});
  // Gives a second light command time to be queued before the count is checked.
  core.advance_by(5000000);
  EXPECT_EQ(host->engine().stats().frames_queued, 11u) << "ten announcements and one light command";
}

// The host model's Wi-Fi: once the device has announced channel 1 it asks
// for Init, then Scan, then a Connect to its network, each only after the
// answer before, and reports every answer as one line.
class HostModelWifiTest : public HostModelTest {
 protected:
  HostModelWifiTest() : HostModelTest({}, wifi_options()) {}

  // Static, because it is called for the base class's constructor argument, before the fixture
  // itself exists.
  static HostWifiOptions wifi_options() {
    HostWifiOptions wifi;
    wifi.enabled = true;
    wifi.ssid = "vuno-home";
    wifi.passphrase = "vuno-home-pass";
    return wifi;
  }

  // The next host frame, which must be a Wi-Fi request.
  std::vector<uint8_t> receive_request() {
    const Frame frame = receive_frame();
    const host_intercom::ParsedFrame parsed = host_intercom::parse_frame(frame);
    EXPECT_EQ(parsed.error, host_intercom::FrameError::None);
    EXPECT_EQ(parsed.view.channel, 1u);
    return std::vector<uint8_t>(parsed.view.payload.begin(), parsed.view.payload.end());
  }

  // The type is byte 0 and the status byte 1; all else stays zero, so a plain response(1, 0) is a
  // successful scan that found no networks.
  static std::vector<uint8_t> response(uint8_t type, uint8_t status) {
    std::vector<uint8_t> bytes(1016, 0);
    bytes[0] = type;
    bytes[1] = status;
    return bytes;
  }
};

TEST_P(HostModelWifiTest, InitsScansAndJoinsEachAfterTheAnswerBefore) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 1});
  EXPECT_EQ(receive_request(), host_intercom::wifi::encode_request(host_intercom::wifi::RequestType::Init));
  // The Init request is left unanswered for 20 ms; the count must stay at the ten announcements
  // plus that one request.
  core.advance_by(20000000);
  EXPECT_EQ(host->engine().stats().frames_queued, 11u) << "nothing more before the Init answer";

  std::vector<uint8_t> init = response(0, 0);
  const uint8_t mac[6] = {0x02, 0x17, 0x91, 0x7a, 0x00, 0x01};
  // The address takes six bytes from offset 4, where the scan answer below has its first network.
  std::copy(mac, mac + 6, init.begin() + 4);
  send_frame(1, init);
  EXPECT_EQ(receive_request(), host_intercom::wifi::encode_request(host_intercom::wifi::RequestType::Scan));
  EXPECT_TRUE(reported("wifi init: ok, mac 02:17:91:7A:00:01"));

  std::vector<uint8_t> scan = response(1, 0);
  const char ssid[] = "vuno-home";
  // Copies the nine characters without the terminator; the zero fill ends the name.
  std::copy(ssid, ssid + sizeof ssid - 1, scan.begin() + 4);
  scan[4 + 34] = 2;   // wpa2
  // The signal is stored without its sign: 45 is reported as -45 dBm.
  scan[4 + 35] = 45;  // -45 dBm
  // The number of networks in the answer; without it the entry above would not count.
  scan[1012] = 1;
  send_frame(1, scan);
  // The last argument is the same 2 that the scan entry carries as its security.
  EXPECT_EQ(receive_request(), host_intercom::wifi::encode_connect("vuno-home", "vuno-home-pass", 2));
  EXPECT_TRUE(reported("wifi scan: ok, 1 networks: \"vuno-home\" wpa2 -45 dBm"));

  send_frame(1, response(2, 0));
  core.advance_by(5000000);
  EXPECT_TRUE(reported("wifi connect: ok"));
  EXPECT_EQ(host->engine().stats().frames_queued, 13u) << "ten announcements and three requests";
}

TEST_P(HostModelWifiTest, ReportsAFailedJoinAndStops) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 1});
  (void)receive_request();
  send_frame(1, response(0, 0));
  (void)receive_request();
  // No networks in this answer, and still a third request follows: the host tries to join even
  // when the scan did not list its network.
  send_frame(1, response(1, 0));
  (void)receive_request();
  // Status 7 in a Connect answer is the one reported as a failed authentication.
  send_frame(1, response(2, 7));
  core.advance_by(5000000);
  EXPECT_TRUE(reported("wifi connect: authentication failed"));
  // Ten announcements and three requests: 5 ms after the refusal no further attempt has been
  // queued.
  EXPECT_EQ(host->engine().stats().frames_queued, 13u);
}

// gtest instantiates each fixture class on its own, so the derived fixtures need their own line;
// the prefix may repeat because the suite names differ.
INSTANTIATE_TEST_SUITE_P(Variants, HostModelWifiTest,
                         ::testing::Values(HandshakeVariant::Symmetric, HandshakeVariant::Responder),
                         [](const auto &info) {
                           return info.param == HandshakeVariant::Symmetric ? "Symmetric" : "Responder";
                         });

INSTANTIATE_TEST_SUITE_P(Variants, HostModelLightTest,
                         ::testing::Values(HandshakeVariant::Symmetric, HandshakeVariant::Responder),
                         [](const ::testing::TestParamInfo<HandshakeVariant> &info) {
                           return info.param == HandshakeVariant::Symmetric ? "Symmetric" : "Responder";
                         });

INSTANTIATE_TEST_SUITE_P(Variants, HostModelTest,
                         ::testing::Values(HandshakeVariant::Symmetric, HandshakeVariant::Responder),
                         [](const auto &info) {
                           // gtest needs a unique name for each parameter. A third variant would
                           // also be called "Responder" here, so adding one means extending this
                           // choice in all three places.
                           return info.param == HandshakeVariant::Symmetric ? "Symmetric" : "Responder";
                         });

}  // namespace
}  // namespace world::hostlink
