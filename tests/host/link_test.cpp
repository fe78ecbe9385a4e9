/*
 * Checks the link after the handshake: channel announcements, framing, records, heartbeats, RTS
 * and injected faults. The HostLink fixture joins an Engine to a FakeDevice through a Wire, and
 * synchronise brings both up and empties the event list, so a test counts just what it caused
 * itself. Traffic and timers advance through run_for; a test that looks at a single step calls the
 * engine directly with wire.now. Frames the host must refuse are made on the device side, and
 * faults the device must notice are injected on the host side.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "fake_device.h"

namespace host_intercom {
namespace {

using std::chrono::milliseconds;
using testing::FakeDevice;
using testing::Wire;

constexpr const char* kHash = "a1b2c3d";

class HostLink : public ::testing::Test {
 protected:
  // Call once the test has made its early settings, such as announcements or record sizes. The
  // extra 5 ms lets queued announcements cross. Events are cleared afterwards, but
  // device.received() is not, so frames from this phase still count there.
  void synchronise() {
    host.start(wire.now);
    ASSERT_TRUE(wire.run_until_synchronised());
    wire.run_for(milliseconds(5));
    ASSERT_TRUE(device.synchronised());
    wire.events.clear();
  }

  // Members are initialised in this order, and wire is built from the other two, so it has to stay
  // last.
  Engine host{EngineConfig{.control_string = kHash}};
  FakeDevice device{{.control_string = kHash}};
  Wire wire{host, device};
};

TEST_F(HostLink, AnnouncementsMadeBeforeTheHandshakeGoOutAfterIt) {
  // The engine has not been started yet, so these ten announcements must be kept until the link is
  // up.
  for (uint8_t ch = 0; ch <= 9; ++ch) host.announce(ch);
  synchronise();
  ASSERT_EQ(device.received().size(), 10u);
  for (uint8_t ch = 0; ch <= 9; ++ch) {
    EXPECT_EQ(device.received()[ch].channel, kMetaChannel);
    // An announcement is two bytes on the meta channel: type 0, then the channel number.
    EXPECT_EQ(device.received()[ch].payload, (std::vector<uint8_t>{0, ch}));
  }
  host.announce(10);
  wire.run_for(milliseconds(2));
  EXPECT_EQ(device.received().back().payload, (std::vector<uint8_t>{0, 10}));
}

TEST_F(HostLink, SendsOnlyOnChannelsTheDeviceAnnounced) {
  synchronise();
  const std::vector<uint8_t> data(2500, 0x5A);
  // A refused send must leave nothing queued, or the data would go out once the channel is
  // announced.
  EXPECT_FALSE(host.send(7, data));
  EXPECT_EQ(host.output_pending(), 0u);

  device.announce(7);
  wire.run_for(milliseconds(2));
  ASSERT_EQ(wire.events_of<event::ChannelAnnounced>().size(), 1u);
  EXPECT_EQ(wire.events_of<event::ChannelAnnounced>()[0].channel, 7);
  EXPECT_TRUE(host.device_announced(7));

  ASSERT_TRUE(host.send(7, data));
  wire.run_for(milliseconds(2));
  // A frame carries at most 1019 payload bytes, so 2500 bytes become 1019 + 1019 + 462.
  ASSERT_EQ(device.received().size(), 3u);
  EXPECT_EQ(device.received()[0].payload.size(), 1019u);
  EXPECT_EQ(device.received()[1].payload.size(), 1019u);
  EXPECT_EQ(device.received()[2].payload.size(), 462u);
  EXPECT_EQ(device.received()[2].channel, 7);
}

TEST_F(HostLink, DeliversEachFrameSeparatelyInOrder) {
  synchronise();
  // An empty payload is a valid frame and gives an event of its own; nothing is merged with the
  // frames after it, even on the same channel.
  device.send_frame(3, {});
  device.send_frame(3, std::vector<uint8_t>{1, 2, 3});
  device.send_frame(0, std::vector<uint8_t>{4, 5, 6, 7});
  wire.run_for(milliseconds(2));
  const auto frames = wire.events_of<event::FrameReceived>();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].channel, 3);
  EXPECT_TRUE(frames[0].payload.empty());
  EXPECT_EQ(frames[1].payload, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(frames[2].channel, 0);
}

TEST_F(HostLink, ReassemblesRecordsOfAKnownSize) {
  // Once a size is set, channel 2 yields RecordReceived events in place of FrameReceived, which
  // the last check confirms.
  host.records().set_record_size(2, 2500);
  synchronise();
  std::vector<uint8_t> record(2500);
  // The values wrap every 256 bytes, and 1019 is not a multiple of 256, so the second frame starts
  // at 254 and not at 3. Frames joined in the wrong order would therefore not compare equal.
  std::iota(record.begin(), record.end(), uint8_t{3});
  for (const Frame& f : split_into_frames(2, record)) device.send_raw(f);
  device.send_frame(2, std::vector<uint8_t>(10, 0));  // fits no record position
  wire.run_for(milliseconds(2));

  const auto records = wire.events_of<event::RecordReceived>();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record, record);
  const auto rejected = wire.events_of<event::FrameRejected>();
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].reason, RejectReason::RecordSizeMismatch);
  // The record before it was complete, so the 10-byte frame stands at the start of a new 2500-byte
  // record, where a full 1019 bytes are due.
  EXPECT_EQ(rejected[0].expected_size, 1019u);
  EXPECT_TRUE(wire.events_of<event::FrameReceived>().empty());
}

struct RejectCase {
  const char* name;
  uint8_t channel;
  std::vector<uint8_t> payload;
  RejectReason reason;
};

// HostLink already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class HostLinkRejects : public HostLink, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(HostLinkRejects, DropsTheFrameAndStaysUp) {
  const RejectCase& c = GetParam();
  synchronise();
  device.send_frame(c.channel, c.payload);
  // A valid frame right behind the refused one: its arrival shows that the host kept its place in
  // the byte stream and the link stayed up.
  device.send_frame(4, std::vector<uint8_t>{0x81, 'x'});
  wire.run_for(milliseconds(2));

  const auto rejected = wire.events_of<event::FrameRejected>();
  ASSERT_EQ(rejected.size(), 1u);
  EXPECT_EQ(rejected[0].reason, c.reason);
  EXPECT_EQ(rejected[0].channel, c.channel);
  EXPECT_EQ(wire.events_of<event::FrameReceived>().size(), 1u);
  // Some refused payloads look like announcements, so this also proves that none of them took
  // effect.
  EXPECT_TRUE(wire.events_of<event::ChannelAnnounced>().empty());
  EXPECT_EQ(host.state(), LinkState::Synchronised);
}

// Channel 11 is the meta channel, so 10 is the highest that can be announced and 12 the first that
// does not exist. The payloads for 12 and 255 would be a valid announcement and a valid heartbeat
// on channel 11, which leaves the channel number as the sole reason to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Frames, HostLinkRejects,
    ::testing::Values(RejectCase{"MetaOfThreeBytes", 11, {0, 1, 0}, RejectReason::MetaWrongSize},
                      RejectCase{"MetaEmpty", 11, {}, RejectReason::MetaWrongSize},
                      RejectCase{"MetaType2", 11, {2, 1}, RejectReason::MetaUnknownType},
                      RejectCase{"ReadyForChannel11", 11, {0, 11}, RejectReason::MetaChannelOutOfRange},
                      RejectCase{"Channel12", 12, {0, 1}, RejectReason::ChannelOutOfRange},
                      RejectCase{"Channel255", 255, {1, 0}, RejectReason::ChannelOutOfRange}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostLink, WatchesTheDevicesHeartbeats) {
  synchronise();  // the device sends its first heartbeat at once
  wire.run_for(milliseconds(30000));
  const auto seen = wire.events_of<event::HeartbeatSeen>();
  // The device beats every 5000 ms, so 30 seconds hold six beats even if the first one fell into
  // synchronise and was cleared there.
  ASSERT_GE(seen.size(), 6u);
  EXPECT_EQ(seen[1].at - seen[0].at, milliseconds(5000));
  EXPECT_EQ(host.state(), LinkState::Synchronised);
  EXPECT_TRUE(wire.events_of<event::LinkFailed>().empty());
}

TEST_F(HostLink, MissedHeartbeatEndsTheLink) {
  // The fixture's own device and wire stay idle here; the same host is started on a second wire,
  // so its events are collected in quiet_wire.
  FakeDevice quiet({.control_string = kHash, .send_heartbeats = false});
  Wire quiet_wire{host, quiet};
  host.start(quiet_wire.now);
  ASSERT_TRUE(quiet_wire.run_until_synchronised());
  const Time synced = quiet_wire.now;

  // The watch runs for 7000 ms: the link holds at 6990 ms and is down at 7010 ms.
  quiet_wire.run_for(milliseconds(6990));
  EXPECT_EQ(host.state(), LinkState::Synchronised);
  quiet_wire.run_for(milliseconds(20));
  const auto missed = quiet_wire.events_of<event::HeartbeatMissed>();
  ASSERT_EQ(missed.size(), 1u);
  // No heartbeat came at all, so the time reported as last seen cannot be later than
  // synchronisation.
  EXPECT_LE(missed[0].last_seen, synced);
  const auto failed = quiet_wire.events_of<event::LinkFailed>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, FailReason::HeartbeatLost);
  // Tells a plain loss from one the host provoked; HostLinkFaults checks the opposite value.
  EXPECT_FALSE(failed[0].after_injected_fault);
}

TEST_F(HostLink, CorruptFrameFromTheDeviceIsFinal) {
  synchronise();
  Frame bad{};
  build_frame(bad, 1, std::vector<uint8_t>(100, 7));
  // The bit is flipped after build_frame has computed the check, so the check no longer matches
  // the contents.
  bad[50] ^= 0x10;
  device.send_raw(bad);
  device.send_frame(1, std::vector<uint8_t>(100, 7));
  wire.run_for(milliseconds(2));

  const auto failed = wire.events_of<event::LinkFailed>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, FailReason::CorruptFrame);
  EXPECT_TRUE(wire.events_of<event::FrameReceived>().empty());
  // The intact second frame is counted as ignored, byte for byte, because a failed link no longer
  // parses its input.
  EXPECT_EQ(host.stats().bytes_ignored, kFrameSize);
  EXPECT_FALSE(host.send(1, std::vector<uint8_t>{1}));
}

TEST_F(HostLink, HonoursTheDevicesRts) {
  synchronise();
  device.announce(5);
  wire.run_for(milliseconds(2));
  ASSERT_TRUE(host.send(5, std::vector<uint8_t>{1, 2}));
  std::array<uint8_t, kFrameSize> out;
  // From here the wire does not run, so the queued frame stays with the host and take_output shows
  // the gating by itself.
  host.set_device_rts(false, wire.now);
  EXPECT_EQ(host.take_output(out, wire.now), 0u);
  host.set_device_rts(true, wire.now);
  // Two payload bytes still cost a whole frame: frames have one size on the line whatever they
  // carry.
  EXPECT_EQ(host.take_output(out, wire.now), kFrameSize);
}

// Faults that make the device stop for good; the host finds out from the
// missing heartbeats and says that it caused it.
enum class Fault { BadCheck, StrayByte, RtsHeldOff };

class HostLinkFaults : public HostLink, public ::testing::WithParamInterface<Fault> {};

TEST_P(HostLinkFaults, DeviceStopsAndTheHostSaysSo) {
  synchronise();
  device.announce(3);
  // The host may send on channel 3 only once this announcement has arrived.
  wire.run_for(milliseconds(100));
  switch (GetParam()) {
    case Fault::BadCheck:
      host.inject_bad_check(3, std::vector<uint8_t>{1, 2, 3, 4, 5, 6});
      break;
    case Fault::StrayByte:
      host.inject_stray_byte(0x00);
      // The stray byte needs a frame behind it: the device counts it as the first byte of that
      // frame, so everything after it sits one place off.
      ASSERT_TRUE(host.send(3, std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
      break;
    case Fault::RtsHeldOff:
      host.hold_rts_off(true, wire.now);
      EXPECT_FALSE(host.rts_asserted());
      // The hold begins about 105 ms after synchronisation and ends near 6105 ms. The heartbeat
      // due at 5000 ms is thus stuck for about 1100 ms, while the host's own 7000 ms watch has not
      // yet run out.
      wire.run_for(milliseconds(6000));  // a heartbeat is stuck for over 1000 ms
      host.hold_rts_off(false, wire.now);
      break;
  }
  // Longer than the 7000 ms watch, so the host must have noticed the silence by the end.
  wire.run_for(milliseconds(8000));
  EXPECT_TRUE(device.stopped());
  const auto failed = wire.events_of<event::LinkFailed>();
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].reason, FailReason::HeartbeatLost);
  EXPECT_TRUE(failed[0].after_injected_fault);
}

INSTANTIATE_TEST_SUITE_P(Faults, HostLinkFaults,
                         ::testing::Values(Fault::BadCheck, Fault::StrayByte, Fault::RtsHeldOff),
                         [](const auto& info) {
                           switch (info.param) {
                             case Fault::BadCheck: return std::string("BadCheck");
                             case Fault::StrayByte: return std::string("StrayByte");
                             case Fault::RtsHeldOff: return std::string("RtsHeldOff");
                           }
                           // Reached only by a value without a case above. GoogleTest refuses
                           // empty test names, so a new Fault needs its own case here.
                           return std::string();
                         });

TEST_F(HostLink, RtsHeldOffShowsOnTheLine) {
  synchronise();
  host.hold_rts_off(true, wire.now);
  host.hold_rts_off(false, wire.now);
  wire.drain();
  const auto changes = wire.events_of<event::RtsChanged>();
  // The line ends as it began and no time passes in between, yet both changes must be reported and
  // not just the final state.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_FALSE(changes[0].asserted);
  EXPECT_TRUE(changes[1].asserted);
}

TEST_F(HostLink, InjectedInvalidMetaFramesCarryACorrectCheck) {
  synchronise();
  // inject_frame skips the rules that announce and send keep: three bytes are too long for a meta
  // frame, and channel 14 does not exist.
  host.inject_frame(11, std::vector<uint8_t>{0, 1, 2});
  host.inject_frame(14, std::vector<uint8_t>{0, 1});
  host.send_heartbeat();
  wire.run_for(milliseconds(2));
  ASSERT_EQ(device.received().size(), 3u);
  EXPECT_EQ(device.received()[0].payload.size(), 3u);
  EXPECT_EQ(device.received()[1].channel, 14);
  EXPECT_EQ(device.received()[2].payload, (std::vector<uint8_t>{1, 0}));
  // The device stops on a bad check, as the BadCheck fault shows; that it still runs here means
  // these frames were well formed apart from their contents.
  EXPECT_FALSE(device.stopped());
}

}  // namespace
}  // namespace host_intercom
