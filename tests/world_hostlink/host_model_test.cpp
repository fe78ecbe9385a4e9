// The in-world host against a scripted device on USART0, on a hand-driven
// clock: it synchronises in both handshake variants, announces channels 0 to
// 9, reports what the device sends (input events as what they are), sends
// through act(), sets the status light once the device opened channel 3, and
// reports a device that has stopped once its heartbeat is 7 s overdue.
#include "world_hostlink/host_model.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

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

constexpr char kHash[] = "1a2b3c4d";

struct FreshBus {
  FreshBus() { vchip::bus_reset(); }
};

class HostModelTest : public ::testing::TestWithParam<HandshakeVariant> {
 protected:
  explicit HostModelTest(std::vector<uint8_t> light_at_sync = {}) {
    HostModelOptions options;
    options.control_string = kHash;
    options.variant = GetParam();
    options.light_at_sync = std::move(light_at_sync);
    options.report = [this](Time at, const std::string &text) { reports.emplace_back(at, text); };
    host.emplace(chip.uart_line(Chip::kUsart0), core, std::move(options));
  }

  // The device's side of the handshake: each character sent, then received
  // bytes skipped until it comes back.
  bool handshake() {
    const uint64_t deadline = core.now_ns() + 2000000000ull;
    for (const char *c = kHash; *c; ++c) {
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
    EXPECT_TRUE(device.rx_done());
    return frame;
  }

  void send_frame(uint8_t channel, std::vector<uint8_t> payload) {
    static Frame frame;
    host_intercom::build_frame(frame, channel, payload);
    device.dma_send(frame.data(), frame.size());
    const uint64_t limit = core.now_ns() + 100000000;
    while (!device.tx_done() && core.now_ns() < limit) core.advance_by(1000);
    core.advance_by(50000);  // the transmit FIFO empties
  }

  // Synchronises and takes the host's ten announcements.
  void bring_up() {
    ASSERT_TRUE(handshake());
    for (uint8_t channel = 0; channel <= 9; ++channel) {
      const Frame frame = receive_frame();
      const host_intercom::ParsedFrame parsed = host_intercom::parse_frame(frame);
      ASSERT_EQ(parsed.error, host_intercom::FrameError::None);
      EXPECT_EQ(parsed.view.channel, host_intercom::kMetaChannel);
      EXPECT_EQ(std::vector<uint8_t>(parsed.view.payload.begin(), parsed.view.payload.end()),
                (std::vector<uint8_t>{0, channel}));
    }
  }

  std::optional<Time> reported(const std::string &prefix) const {
    for (const auto &[at, text] : reports) {
      if (text.rfind(prefix, 0) == 0) return at;
    }
    return std::nullopt;
  }

  FreshBus bus;
  ManualCore core;
  Chip chip{core};
  UsartDevice device{11250000, true};
  std::vector<std::pair<Time, std::string>> reports;
  std::optional<HostModel> host;
};

TEST_P(HostModelTest, SynchronisesAnnouncesAndReportsWhatItReceives) {
  bring_up();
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
  core.advance_by(8000000000ull);
  const std::optional<Time> failed = reported("link failed: device stopped (heartbeat lost)");
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed - *synced, std::chrono::milliseconds(7000));
}

TEST_P(HostModelTest, InputEventsAreReportedAsWhatTheyAre) {
  bring_up();
  send_frame(host_intercom::kMetaChannel, {0, 0});
  send_frame(0, {0, 0, 1, 0});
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
  EXPECT_TRUE(reported("frame ch 9 (259 bytes): 78 78"));
}

class HostModelLightTest : public HostModelTest {
 protected:
  HostModelLightTest() : HostModelTest({0, 1, 0x00, 0xFF, 0x00, 0xFF}) {}
};

TEST_P(HostModelLightTest, SetsTheStatusLightOnceTheDeviceOpensChannel3) {
  bring_up();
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
  core.advance_by(5000000);
  EXPECT_EQ(host->engine().stats().frames_queued, 11u) << "ten announcements and one light command";
}

INSTANTIATE_TEST_SUITE_P(Variants, HostModelLightTest,
                         ::testing::Values(HandshakeVariant::Symmetric, HandshakeVariant::Responder),
                         [](const ::testing::TestParamInfo<HandshakeVariant> &info) {
                           return info.param == HandshakeVariant::Symmetric ? "Symmetric" : "Responder";
                         });

INSTANTIATE_TEST_SUITE_P(Variants, HostModelTest,
                         ::testing::Values(HandshakeVariant::Symmetric, HandshakeVariant::Responder),
                         [](const auto &info) {
                           return info.param == HandshakeVariant::Symmetric ? "Symmetric" : "Responder";
                         });

}  // namespace
}  // namespace world::hostlink
