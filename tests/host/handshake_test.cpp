/*
 * Runs the host Engine's opening exchange against a FakeDevice and checks when it completes, fails
 * or keeps waiting. The parameterised tests join both ends with a Wire, start the engine at
 * wire.now, let the wire carry bytes and simulated time, and then read the outcome from events,
 * state and stats. Tests that need exact moments do without the wire: they call start first and
 * then hand each time to tick, feed and take_output themselves. Time is an argument and not a
 * clock, so a ten-second wait costs nothing.
 */
#include <gtest/gtest.h>

#include "fake_device.h"

namespace host_intercom {
namespace {

using std::chrono::milliseconds;
using testing::FakeDevice;
using testing::Wire;

constexpr const char* kHash = "3f9a1c07e2b4d56a8c90f1e2d3c4b5a697887766";

struct HandshakeCase {
  const char* name;
  HandshakeVariant variant;
  // Goes out ahead of each hash character. The four bytes used below do not occur in kHash, so the
  // host cannot take one for the character it waits for.
  std::vector<uint8_t> noise;
};

class HostHandshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(HostHandshake, SynchronisesWithTheDevice) {
  const HandshakeCase& c = GetParam();
  Engine host({.control_string = kHash, .variant = c.variant});
  FakeDevice device({.control_string = kHash, .noise_before_each_char = c.noise});
  Wire wire{host, device};
  host.start(wire.now);

  ASSERT_TRUE(wire.run_until_synchronised());
  // The two ends need not complete at the same instant, so the device gets 2 ms more before its
  // own state is checked.
  wire.run_for(milliseconds(2));
  EXPECT_TRUE(device.synchronised());
  ASSERT_EQ(wire.events_of<event::Synchronised>().size(), 1u);
  EXPECT_TRUE(wire.events_of<event::LinkFailed>().empty());
  // kHash has 40 characters, so four noise bytes before each of them make 160 discarded bytes;
  // without noise the product is 0.
  EXPECT_EQ(host.stats().handshake_bytes_discarded, c.noise.size() * std::string_view(kHash).size());
}

INSTANTIATE_TEST_SUITE_P(
    Variants, HostHandshake,
    ::testing::Values(HandshakeCase{"Symmetric", HandshakeVariant::Symmetric, {}},
                      HandshakeCase{"Responder", HandshakeVariant::Responder, {}},
                      HandshakeCase{"SymmetricWithNoise", HandshakeVariant::Symmetric, {0x00, 0xFF, 'z', '\r'}},
                      HandshakeCase{"ResponderWithNoise", HandshakeVariant::Responder, {0x00, 0xFF, 'z', '\r'}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  HandshakeVariant variant;
  std::string device_hash;
  bool device_mute;
  FailReason reason;
};

class HostHandshakeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HostHandshakeFailure, FailsAfterTheHandshakeTimeout) {
  const FailureCase& c = GetParam();
  Engine host({.control_string = kHash, .variant = c.variant});
  FakeDevice device({.control_string = c.device_hash, .mute = c.device_mute});
  Wire wire{host, device};
  host.start(wire.now);

  // The two runs bracket the deadline: still handshaking after 1990 ms, failed after 2010 ms. A
  // changed timeout has to move both numbers.
  wire.run_for(milliseconds(1990));
  EXPECT_EQ(host.state(), LinkState::Handshaking);
  wire.run_for(milliseconds(20));
  EXPECT_FALSE(device.synchronised());
  const auto failed = wire.events_of<event::LinkFailed>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, c.reason);
  EXPECT_EQ(host.state(), LinkState::Failed);
  // A failed engine leaves no half-finished handshake output behind for the transport to send.
  EXPECT_EQ(host.output_pending(), 0u);
}

// The silent device is paired with the symmetric variant alone, because a responder that has heard
// no byte sets no deadline, as ResponderNeverSendsFirst checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostHandshakeFailure,
    ::testing::Values(
        // Same prefix: the hashes part at the fourth character.
        FailureCase{"WrongHashSymmetric", HandshakeVariant::Symmetric,
                    "3f9b1c07e2b4d56a8c90f1e2d3c4b5a697887766", false, FailReason::HandshakeMismatch},
        FailureCase{"WrongHashResponder", HandshakeVariant::Responder,
                    "3f9b1c07e2b4d56a8c90f1e2d3c4b5a697887766", false, FailReason::HandshakeMismatch},
        FailureCase{"SilentDeviceSymmetric", HandshakeVariant::Symmetric, kHash, true,
                    FailReason::HandshakeTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostHandshakeWrongHash, ResponderEchoesOnlyTheMatchingPrefix) {
  Engine host({.control_string = "abcdef", .variant = HandshakeVariant::Responder});
  FakeDevice device({.control_string = "abcxyz"});
  Wire wire{host, device};
  host.start(wire.now);
  // 100 ms is far below the handshake timeout, so the counters are read while the exchange is
  // stalled and not after a failure.
  wire.run_for(milliseconds(100));
  // The device is stuck waiting for its 'x': a responder that echoed every
  // byte would let a mismatched firmware through.
  EXPECT_FALSE(device.synchronised());
  // 'a', 'b' and 'c' match; the 'x' arrives where the host wants 'd' and is the one byte
  // discarded.
  EXPECT_EQ(host.stats().handshake_bytes_discarded, 1u);
}

TEST(HostHandshakeStart, AssertsRtsAndWaitsForTheDevicesRtsBeforeSending) {
  Engine host({.control_string = kHash});
  host.start(Time{0});
  const auto e = host.poll_event();
  ASSERT_TRUE(e.has_value());
  ASSERT_TRUE(std::holds_alternative<event::RtsChanged>(*e));
  EXPECT_TRUE(std::get<event::RtsChanged>(*e).asserted);
  EXPECT_TRUE(host.rts_asserted());

  std::array<uint8_t, 8> out{};
  EXPECT_EQ(host.take_output(out, Time{1000}), 0u);  // the device's UART is not open yet
  host.set_device_rts(true, Time{2000});
  // One byte although eight would fit: the first character goes out alone, and the next has to
  // wait for the device's answer.
  ASSERT_EQ(host.take_output(out, Time{2000}), 1u);
  EXPECT_EQ(out[0], '3');
}

TEST(HostHandshakeStart, ResponderNeverSendsFirst) {
  Engine host({.control_string = kHash, .variant = HandshakeVariant::Responder});
  host.start(Time{0});
  host.set_device_rts(true, Time{0});
  // With the device's RTS already on, a host that sent first would have output queued by now.
  host.tick(Time{std::chrono::seconds(10)});
  EXPECT_EQ(host.output_pending(), 0u);
  EXPECT_EQ(host.state(), LinkState::Handshaking);  // no device activity yet, no deadline
  EXPECT_FALSE(host.next_deadline().has_value());

  const uint8_t first = '3';
  // The first matching byte from the device is what sets a responder going; its echo is the one
  // byte pending.
  host.feed(std::span(&first, 1), Time{std::chrono::seconds(11)});
  EXPECT_EQ(host.output_pending(), 1u);
}

TEST(HostHandshakeStart, NoDeviceWithinTheWaitTimeout) {
  Engine host({.control_string = kHash, .device_wait_timeout = milliseconds(500)});
  host.start(Time{0});  // the device's RTS is never seen, so nothing is sent
  // The limit is inclusive: at 499 ms the engine still waits, at exactly 500 ms it fails.
  host.tick(milliseconds(499));
  EXPECT_EQ(host.state(), LinkState::Handshaking);
  host.tick(milliseconds(500));
  ASSERT_EQ(host.state(), LinkState::Failed);
  bool saw_failure = false;
  // start has already queued an RtsChanged event, so the loop drains the whole queue instead of
  // expecting the failure in front.
  while (auto e = host.poll_event()) {
    if (const auto* f = std::get_if<event::LinkFailed>(&*e)) {
      saw_failure = true;
      EXPECT_EQ(f->reason, FailReason::NoDevice);
    }
  }
  EXPECT_TRUE(saw_failure);
}

TEST(HostHandshakeStart, EmptyControlStringIsRefused) {
  EXPECT_THROW(Engine(EngineConfig{}), std::invalid_argument);
}

}  // namespace
}  // namespace host_intercom
