// The USART0 line on a hand-driven clock: bytes at the programmed line rate,
// the host's RTS as the device's CTS, the device's RTS holding the host off,
// and a transmit that waits while the host holds its RTS off.
#include "world_hostlink/host_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "usart_device.h"
#include "vchip_bus.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/manual_core.h"

namespace world::hostlink {
namespace {

using host_intercom::Time;
using testing::UsartDevice;
using vchip::siwx917::Chip;
using vchip::siwx917::ManualCore;

// The pad reads the inverse of the host's RTS: asserted gives a low level, held off gives a high
// one.
constexpr unsigned kUsart0CtsPin = 56;  // HP pad, active low

// A host that does exactly what the test says.
class ScriptedHost final : public host_intercom::VirtualTimeHost {
 public:
  // Keeps one time per byte, at the same index as the byte, so a test can check when the first and
  // the last one arrived.
  void receive(std::span<const uint8_t> bytes, Time now) override {
    for (uint8_t b : bytes) {
      received.push_back(b);
      received_at.push_back(now);
    }
  }
  void device_rts_changed(bool asserted, Time now) override {
    device_rts = asserted;
    rts_heard.push_back(asserted);
  }
  void advance(Time now) override { advanced.push_back(now); }
  // device_rts starts false, so nothing leaves until the line has reported the device's RTS as
  // asserted. Bytes not handed out stay in to_send, where the hold test counts them.
  size_t transmit(std::span<uint8_t> out, Time) override {
    if (!device_rts) return 0;  // a host honours the device's RTS
    size_t n = 0;
    while (n < out.size() && !to_send.empty()) {
      out[n++] = to_send.front();
      to_send.pop_front();
    }
    return n;
  }
  bool rts_asserted() const override { return rts; }
  std::optional<Time> next_wakeup() const override { return wakeup; }

  std::deque<uint8_t> to_send;
  bool rts = true;
  bool device_rts = false;
  std::optional<Time> wakeup;
  std::vector<uint8_t> received;
  std::vector<Time> received_at;
  std::vector<bool> rts_heard;
  std::vector<Time> advanced;
};

// Gives 3, 10, 17 and so on, modulo 256. As 7 is odd, a value returns only after 256 bytes, so a
// lost, doubled or swapped byte shows up in a comparison.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> v(size);
  for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

// Resets the bus in its constructor, so that as the fixture's first member it does so before the
// chip is built.
struct FreshBus {
  FreshBus() { vchip::bus_reset(); }
};

class HostLineTest : public ::testing::Test {
 protected:
  // Device and line are built here and not with the fixture, so a test can choose the rate and set
  // the host's state, such as its RTS, before the line first sees it.
  void make(uint32_t baud, bool flow_control = true) {
    device.emplace(baud, flow_control);
    line.emplace(chip.uart_line(Chip::kUsart0), core, host, baud);  // a host at the device's rate
  }
  // Advances in 1 us steps until `done` or `limit_ns`; returns the time.
  template <typename F>
  uint64_t run_until(F done, uint64_t limit_ns) {
    while (!done() && core.now_ns() < limit_ns) core.advance_by(1000);
    // Running into the limit is no failure here; the caller's checks show it. The time is that of
    // the step after which `done` held, so it can be about 1 us late.
    return core.now_ns();
  }
  // The time of one byte on the wire, not of a 1024-byte frame, cut to whole nanoseconds. It uses
  // the rate the chip's line reports, not the one the test asked for.
  uint64_t frame_ns() {
    return static_cast<uint64_t>(HostLine::kBitsPerByte * 1e9 / chip.uart_line(Chip::kUsart0).line_baud());
  }

  // The order of these members matters: the bus is reset first, the chip is built on the core, and
  // the line, which is given the chip's UART, the core and the host, comes last and so is
  // destroyed first.
  FreshBus bus;
  ManualCore core;
  Chip chip{core};
  ScriptedHost host;
  std::optional<UsartDevice> device;
  std::optional<HostLine> line;
};

class LinePaceTest : public HostLineTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LinePaceTest, AFrameFromTheHostTakesItsLineTime) {
  make(GetParam());
  const std::vector<uint8_t> frame = pattern(1024);
  host.to_send.assign(frame.begin(), frame.end());
  std::vector<uint8_t> got(1024);
  device->dma_receive(got.data(), got.size());
  const uint64_t expected = 1024 * frame_ns();
  const uint64_t done_at = run_until([&] { return device->rx_done(); }, 4 * expected);
  EXPECT_EQ(got, frame);
  // The slack covers the 1 us polling steps and two byte times.
  EXPECT_NEAR(static_cast<double>(done_at), static_cast<double>(expected), 2000.0 + 2.0 * frame_ns());
  EXPECT_EQ(line->bytes_to_device(), 1024u);
}

TEST_P(LinePaceTest, AFrameFromTheDeviceTakesItsLineTime) {
  make(GetParam());
  const std::vector<uint8_t> frame = pattern(1024);
  device->dma_send(frame.data(), frame.size());
  const uint64_t expected = 1024 * frame_ns();
  run_until([&] { return host.received.size() == 1024; }, 4 * expected);
  EXPECT_EQ(host.received, frame);
  ASSERT_EQ(host.received_at.size(), 1024u);
  // The host's clock counts microseconds and the expectation is in nanoseconds, hence the factor
  // of 1000.
  EXPECT_NEAR(static_cast<double>(host.received_at.back().count()) * 1000.0, static_cast<double>(expected),
              2000.0 + frame_ns());
  // The first byte is due one whole byte time after the start, not at once: the host hears it when
  // it has been shifted out.
  EXPECT_NEAR(static_cast<double>(host.received_at.front().count()) * 1000.0, static_cast<double>(frame_ns()),
              1000.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, LinePaceTest, ::testing::Values(11250000u, 921600u));

TEST_F(HostLineTest, AFrameAtTheHostLinkRateTakesAbout091Ms) {
  make(11250000);
  const std::vector<uint8_t> frame = pattern(1024);
  host.to_send.assign(frame.begin(), frame.end());
  std::vector<uint8_t> got(1024);
  device->dma_receive(got.data(), got.size());
  const uint64_t done_at = run_until([&] { return device->rx_done(); }, 5000000);
  // At 888 ns a byte, 1024 bytes take 1024 * 888 = 909312 ns, just above the lower bound; the
  // upper one leaves under 4 us for rounding and polling steps.
  EXPECT_GE(done_at, 909000u);
  EXPECT_LE(done_at, 913000u);
}

TEST_F(HostLineTest, TheHostsRtsIsTheDevicesCts) {
  // Set before make(), so the line has to take over the host's RTS as it is built, without a
  // host_changed() call.
  host.rts = false;
  make(11250000);
  EXPECT_FALSE(device->cts());
  EXPECT_TRUE(chip.hp_pins().pad_level(kUsart0CtsPin));  // deasserted: high
  for (bool rts : {true, false, true}) {
    host.rts = rts;
    // The clock stands still in this loop, so the new level has to reach the device within this
    // call.
    line->host_changed();
    EXPECT_EQ(device->cts(), rts);
    EXPECT_EQ(chip.hp_pins().pad_level(kUsart0CtsPin), !rts);
  }
}

// (receive trigger field, bytes at which the device's RTS deasserts)
class RtsHoldTest : public HostLineTest, public ::testing::WithParamInterface<std::pair<uint32_t, size_t>> {};

TEST_P(RtsHoldTest, TheDevicesRtsHoldsTheHostOffAndNothingIsLost) {
  make(11250000);
  const auto [trigger_field, held_at] = GetParam();
  // This writes the whole register, so the FIFO enable and DMA mode bits have to be given again
  // along with the trigger level.
  mmio_write32(SIWX917_USART0_BASE + SIWX917_UART_FCR_OFF,
               SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM | (trigger_field << SIWX917_UART_FCR_RT_Pos));
  const std::vector<uint8_t> data = pattern(100);
  host.to_send.assign(data.begin(), data.end());
  // 100 bytes need only about 89 us at this rate, so after 1 ms the line has long settled into the
  // hold.
  core.advance_by(1000000);  // the device reads nothing for 1 ms
  ASSERT_FALSE(host.rts_heard.empty());
  EXPECT_FALSE(host.rts_heard.back());
  EXPECT_EQ(chip.uart(Chip::kUsart0).rx_level(), held_at);
  // Each byte not in the device's FIFO must still be with the host or waiting on the line: with
  // the trigger at 14 that is 100 - 14 = 86.
  EXPECT_EQ(host.to_send.size() + chip.uart_line(Chip::kUsart0).peer_pending(), data.size() - held_at);

  std::vector<uint8_t> got;
  while (got.size() < data.size() && core.now_ns() < 10000000) {
    while (device->rx_available()) got.push_back(device->get());
    // 20 us is some 22 byte times, enough to reach the trigger level again, so RTS goes off and on
    // repeatedly. Even at one byte a round, 100 rounds take 2 ms, well inside the limit.
    core.advance_by(20000);  // a slow reader
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(mmio_read32(SIWX917_USART0_BASE + SIWX917_UART_LSR_OFF) & SIWX917_UART_LSR_OE, 0u);
}

INSTANTIATE_TEST_SUITE_P(TriggerLevels, RtsHoldTest,
                         ::testing::Values(std::make_pair(0u, size_t{1}), std::make_pair(3u, size_t{14})));

TEST_F(HostLineTest, ATransmitWaitsWhileTheHostHoldsRtsOff) {
  make(11250000);
  const std::vector<uint8_t> frame = pattern(1024);
  device->dma_send(frame.data(), frame.size());
  // About 337 bytes at 888 ns each, so the host drops its RTS in the middle of the frame.
  core.advance_to(300000);
  host.rts = false;
  line->host_changed();
  const size_t before = host.received.size();
  EXPECT_GT(before, 0u);
  core.advance_to(5000000);
  EXPECT_LE(host.received.size(), before + 1);  // at most the byte already shifting
  EXPECT_FALSE(device->tx_done());

  host.rts = true;
  line->host_changed();
  // Both conditions are needed, since the device can be done handing over bytes before the last
  // one has reached the host. The limit is an absolute time, 2 ms after the release.
  run_until([&] { return device->tx_done() && host.received.size() == 1024; }, 7000000);
  EXPECT_EQ(host.received, frame);
  // A lower bound in microseconds: the bytes left, less the one that may already have been
  // shifting, cannot arrive faster than the line rate. With 337 received before, it is 5000 + 686
  // * 888 / 1000 = 5609.
  EXPECT_GE(host.received_at.back().count(), 5000 + (1024 - static_cast<int64_t>(before) - 1) * 888 / 1000);
}

TEST_F(HostLineTest, TheHostIsAdvancedAtItsWakeup) {
  make(11250000);
  // 5000 us is 5000000 ns on the core's clock; the advance below stops 1 us short of it.
  host.wakeup = Time(5000);
  line->host_changed();
  core.advance_to(4999000);
  const size_t before = host.advanced.size();
  // Cleared without telling the line: the wake-up already arranged must still come, and the host
  // then asks for no other, so exactly one more advance is expected.
  host.wakeup.reset();
  core.advance_to(10000000);
  ASSERT_EQ(host.advanced.size(), before + 1);
  EXPECT_EQ(host.advanced.back(), Time(5000));
}

}  // namespace
}  // namespace world::hostlink
