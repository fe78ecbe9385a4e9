// Receive: delivery to the channels' callbacks, the meta channel's rules,
// the corrupt-frame dump and a callback that holds the link up.
#include <gtest/gtest.h>

#include <vector>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"
#include "thread_info.h"
#include "vuno/semaphore.h"

namespace {

using host_intercom::Engine;
using host_intercom::Time;
using link_test::find;

// The channel is the number passed as the callback's context, not one read from the frame, so it
// tells which registration was called. The payload is copied, since the link uses its frame buffer
// again for later frames.
struct Delivered {
  uint8_t channel;
  std::vector<uint8_t> payload;
};
// Written by the receive thread, read by the body and after the run.
std::vector<Delivered> delivered;

void record(const uint8_t *payload, size_t size, void *context) {
  delivered.push_back({static_cast<uint8_t>(reinterpret_cast<uintptr_t>(context)), {payload, payload + size}});
}

// Carries the number in the context pointer itself, so nothing has to be kept alive for it;
// record() casts it back.
void *tag(uint8_t channel) { return reinterpret_cast<void *>(static_cast<uintptr_t>(channel)); }

// Starts the link and opens `channels` with the recording callback.
Intercom *open_recording(std::initializer_list<uint8_t> channels) {
  // Returns null when the link does not settle at Ok, which each body checks before it goes on.
  Intercom *intercom = link_test::start_link();
  if (link_test::wait_until_settled(intercom) != IntercomStatusOk) return nullptr;
  for (uint8_t channel : channels) intercom_channel_open(intercom, channel, record, tag(channel));
  // Lets the channel announcements reach the host before the body sends.
  vTaskDelay(5);
  return intercom;
}

void host_send(uint8_t channel, std::vector<uint8_t> data) {
  // A failed ASSERT leaves only this lambda: the test is marked failed, but the body goes on.
  link_test::act([&](Engine &engine, Time) { ASSERT_TRUE(engine.send(channel, data)); });
}

TEST(IntercomReceive, FramesReachTheirChannelsCallbacksSeparatelyAndInOrder) {
  static size_t heap_up, heap_end;
  delivered.clear();
  auto out = link_test::run([] {
    Intercom *intercom = open_recording({IntercomChannelIdStatusLights, IntercomChannelIdSlInfo});
    ASSERT_NE(intercom, nullptr);
    // Measured once the link is up and the channels are open, so that a difference at the end
    // would be memory kept from handling the frames.
    heap_up = link_test::heap_free();
    link_test::act([](Engine &engine, Time) {
      // A frame without payload must still reach its callback. Four frames go out and three
      // deliveries are expected, as the heartbeat belongs to the link itself; two channels take
      // turns to show that order holds across them.
      engine.send(IntercomChannelIdStatusLights, {});
      engine.send(IntercomChannelIdSlInfo, std::vector<uint8_t>{9, 8, 7});
      engine.send(IntercomChannelIdStatusLights, std::vector<uint8_t>{1, 2});
      engine.send_heartbeat();
    });
    vTaskDelay(10);
    heap_end = link_test::heap_free();
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_EQ(delivered.size(), 3u);
  EXPECT_EQ(delivered[0].channel, IntercomChannelIdStatusLights);
  EXPECT_TRUE(delivered[0].payload.empty());
  EXPECT_EQ(delivered[1].channel, IntercomChannelIdSlInfo);
  EXPECT_EQ(delivered[1].payload, (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(delivered[2].channel, IntercomChannelIdStatusLights);
  EXPECT_EQ(delivered[2].payload, (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(find(out.log, "[W]"), std::string::npos) << "a heartbeat from the host is not logged";
  EXPECT_EQ(heap_end, heap_up);
}

TEST(IntercomReceive, TheLinksThreadsHaveTheirNamesStacksAndPriority) {
  static device_test::ThreadInfo rx, heartbeat;
  auto out = link_test::run([] {
    Intercom *intercom = open_recording({});
    ASSERT_NE(intercom, nullptr);
    rx = device_test::thread_info("IntercomRxSrv");
    heartbeat = device_test::thread_info("IntercomHeartbeatSrv");
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_TRUE(rx.found);
  ASSERT_TRUE(heartbeat.found);
  // The list reads one word short of each stack: the kernel aligns its top.
  EXPECT_EQ(rx.stack_size, 2048u - 4u);
  EXPECT_EQ(heartbeat.stack_size, 768u - 4u);
  EXPECT_EQ(rx.priority, 16u);
  EXPECT_EQ(heartbeat.priority, 16u);
}

// A later error status (here the host stops taking frames: ErrorTimeout)
// wakes the receive thread only to suspend it: the frame buffer still holds
// the last frame, which must not reach its channel a second time.
TEST(IntercomReceive, ALaterErrorStatusSuspendsTheReceiveThreadWithoutAStaleFrame) {
  static device_test::ThreadInfo rx;
  static size_t delivered_before_error;
  static IntercomStatus settled;
  delivered.clear();
  link_test::HostOptions host;
  host.announce = {IntercomChannelIdStatusLights};
  auto out = link_test::run(
      [] {
        Intercom *intercom = open_recording({IntercomChannelIdStatusLights});
        ASSERT_NE(intercom, nullptr);
        // Leaves {4, 5, 6} as the last frame in the buffer, the one that a wrongly woken receive
        // thread would deliver again.
        host_send(IntercomChannelIdStatusLights, {4, 5, 6});
        vTaskDelay(10);
        delivered_before_error = delivered.size();
        // Opened again to get a handle to send on; with the same callback and tag, a second
        // delivery would still be recorded.
        IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdStatusLights, record,
                                                         tag(IntercomChannelIdStatusLights));
        vTaskDelay(5);
        // Held off before the send, so that the frame cannot leave.
        link_test::act([](Engine &engine, Time now) { engine.hold_rts_off(true, now); });
        const uint8_t data[8] = {};
        (void)intercom_tx(channel, data, sizeof data, VunoWaitForever);
        // Must outlast the transmit timeout, or the status read next would not yet show the error.
        vTaskDelay(1100);
        settled = link_test::status(intercom);
        rx = device_test::thread_info("IntercomRxSrv");
      },
      host);
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(delivered_before_error, 1u);
  EXPECT_EQ(settled, IntercomStatusErrorTimeout);
  EXPECT_EQ(delivered.size(), 1u);
  EXPECT_EQ(rx.state, "Suspended");
}

TEST(IntercomReceive, DataForAChannelWithoutCallbackIsDroppedWithAWarning) {
  static IntercomStatus after;
  delivered.clear();
  auto out = link_test::run([] {
    Intercom *intercom = open_recording({IntercomChannelIdCli});
    ASSERT_NE(intercom, nullptr);
    // Opening without a callback is allowed; it is the arrival of data that draws the warning.
    intercom_channel_open(intercom, IntercomChannelIdDebug, nullptr, nullptr);
    vTaskDelay(5);
    host_send(IntercomChannelIdDebug, {1});
    // Sent after the dropped frame, to show that the receive thread carries on.
    host_send(IntercomChannelIdCli, {2});
    vTaskDelay(10);
    after = link_test::status(intercom);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(find(out.log, "[W][IntercomChannel] \033[0mReceive callback is NOT set, but other side is sending data"),
            std::string::npos);
  EXPECT_EQ(after, IntercomStatusOk);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].payload, (std::vector<uint8_t>{2}));
}

TEST(IntercomReceive, OpeningAChannelAgainReplacesItsCallbackAndAnnouncesItAgain) {
  static int announcements;
  delivered.clear();
  auto out = link_test::run([] {
    Intercom *intercom = open_recording({IntercomChannelIdStatusLights});
    ASSERT_NE(intercom, nullptr);
    // The context 42 is not a channel number here but marks the second registration; the frame
    // itself still comes on the StatusLights channel.
    intercom_channel_open(intercom, IntercomChannelIdStatusLights, record, tag(42));
    vTaskDelay(5);
    host_send(IntercomChannelIdStatusLights, {7});
    vTaskDelay(5);
    announcements = 0;
    for (const auto &[at, event] : link_test::events()) {
      if (const auto *a = std::get_if<host_intercom::event::ChannelAnnounced>(&event)) {
        // Adds 1 when the channel matches, else 0. The first announcement comes from
        // open_recording(), the second from opening again.
        announcements += a->channel == IntercomChannelIdStatusLights;
      }
    }
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(announcements, 2);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0].channel, 42) << "the second callback's context";
}

struct InvalidMetaCase {
  const char *name;
  uint8_t channel;
  std::vector<uint8_t> payload;
  const char *warning;
};

class IntercomInvalidMeta : public ::testing::TestWithParam<InvalidMetaCase> {};

TEST_P(IntercomInvalidMeta, IsLoggedAtWarnAndDroppedAndTheLinkStaysUp) {
  static const InvalidMetaCase *current;
  static IntercomStatus after;
  current = &GetParam();
  delivered.clear();
  auto out = link_test::run([] {
    Intercom *intercom = open_recording({IntercomChannelIdInput});
    ASSERT_NE(intercom, nullptr);
    link_test::act([](Engine &engine, Time) {
      // Both frames go out in one action, so the good one comes directly behind the bad one: a
      // receiver that stopped or lost its place would miss 0x5A.
      engine.inject_frame(current->channel, current->payload);
      engine.send(IntercomChannelIdInput, std::vector<uint8_t>{0x5A});
    });
    vTaskDelay(10);
    after = link_test::status(intercom);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(find(out.log, std::string("[W]") + current->warning), std::string::npos) << out.log;
  EXPECT_EQ(after, IntercomStatusOk);
  ASSERT_EQ(delivered.size(), 1u) << "the frame after it still arrives";
  EXPECT_EQ(delivered[0].payload, (std::vector<uint8_t>{0x5A}));
}

// Meta frames travel on channel 11 and hold two bytes, a type and, for ChannelReady (type 0), a
// channel. {0, 11} announces the meta channel itself, which is refused. On channel 12 the payload
// {0, 1} would read as a ChannelReady for channel 1, yet the frame is dropped for its channel
// number alone.
INSTANTIATE_TEST_SUITE_P(
    Frames, IntercomInvalidMeta,
    ::testing::Values(
        InvalidMetaCase{"SizeNotTwo", 11, {1, 0, 0}, "[IntercomMeta] \033[0mDropped meta frame of size 3"},
        InvalidMetaCase{"EmptyMeta", 11, {}, "[IntercomMeta] \033[0mDropped meta frame of size 0"},
        InvalidMetaCase{"UnknownType", 11, {2, 0}, "[IntercomMeta] \033[0mDropped meta frame of type 2"},
        InvalidMetaCase{"ReadyForChannel11", 11, {0, 11}, "[IntercomMeta] \033[0mDropped ChannelReady for channel 11"},
        InvalidMetaCase{"ChannelId12", 12, {0, 1}, "[IntercomChannel] \033[0mDropped frame on unknown channel 12"},
        InvalidMetaCase{"ChannelId255", 255, {7}, "[IntercomChannel] \033[0mDropped frame on unknown channel 255"}),
    [](const ::testing::TestParamInfo<InvalidMetaCase> &info) { return info.param.name; });

struct CorruptCase {
  const char *name;
  uint8_t channel;
  bool masked;
};

class IntercomCorruptFrame : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(IntercomCorruptFrame, IsDumpedThenTheLinkStopsWithErrorFraming) {
  static uint8_t channel;
  static IntercomStatus after;
  channel = GetParam().channel;
  delivered.clear();
  auto out = link_test::run([] {
    // 11 is the meta channel and 12 is unknown, so those two cases open channel 0 instead and the
    // bad frame comes on a channel nobody opened.
    Intercom *intercom = open_recording({channel < 11 ? channel : uint8_t{0}});
    ASSERT_NE(intercom, nullptr);
    link_test::act([](Engine &engine, Time) {
      engine.inject_bad_check(channel, std::vector<uint8_t>{0xDE, 0xAD, 0xBE, 0xEF});
    });
    vTaskDelay(300);  // the dump takes about 140 ms on the debug console
    after = link_test::status(intercom);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(after, IntercomStatusErrorFraming);
  EXPECT_TRUE(delivered.empty());

  const std::string head = "chan : " + std::to_string(channel) + "\r\nsize : 4\r\ndata : \r\n";
  const size_t dump = find(out.log, head);
  ASSERT_NE(dump, std::string::npos) << out.log;
  const size_t data_at = dump + head.size();
  const size_t check_at = find(out.log, "\r\ncheck: 0x", data_at);
  ASSERT_NE(check_at, std::string::npos);
  // All 1019 data bytes as "XX ", a line break before every 32nd.
  EXPECT_EQ(check_at - data_at, 1019u * 3 + 31 * 2);
  // Five groups of three characters: the four payload bytes and the first one past them, which a
  // masked dump hides as well.
  const std::string first = out.log.substr(data_at, 15);
  EXPECT_EQ(first, GetParam().masked ? "** ** ** ** ** " : "DE AD BE EF 00 ");
  if (GetParam().masked) {
    // Searched in the whole log, so the bytes may not turn up outside the dump either.
    EXPECT_EQ(find(out.log, "DE AD"), std::string::npos);
  }

  // The search starts at the dump's check line, which proves the order: first the dump, then the
  // error, then the suspension.
  const size_t corrupt = find(out.log, "[E][Intercom] \033[0mCorrupt frame received", check_at);
  ASSERT_NE(corrupt, std::string::npos) << out.log;
  EXPECT_NE(find(out.log, "Unrecoverable error encountered. Suspending service...", corrupt), std::string::npos);
}

// The unknown channel 12 is masked like 1, 6 and 7; of these cases only 3 and 11 are dumped in the
// clear.
INSTANTIATE_TEST_SUITE_P(Channels, IntercomCorruptFrame,
                         ::testing::Values(CorruptCase{"StatusLights", 3, false}, CorruptCase{"Wifi", 1, true},
                                           CorruptCase{"CryptoBackup", 6, true}, CorruptCase{"TlsCrypto", 7, true},
                                           CorruptCase{"Meta", 11, false}, CorruptCase{"Unknown12", 12, true}),
                         [](const ::testing::TestParamInfo<CorruptCase> &info) { return info.param.name; });

// The Matter channel's callback waits until the body lets it go.
VunoSemaphore *gate;
// Runs on the receive thread, so waiting here stops delivery on every channel. The frame is
// recorded before the wait, which makes the count 1 only at the first frame; later ones pass
// straight through.
void blocking_record(const uint8_t *payload, size_t size, void *context) {
  record(payload, size, context);
  if (delivered.size() == 1) (void)vuno_semaphore_acquire(gate, VunoWaitForever);
}

TEST(IntercomReceive, BlockingCallbackHoldsUpEveryChannelAndNothingIsLost) {
  static size_t while_blocked;
  static bool rts_while_blocked;
  static IntercomStatus after;
  delivered.clear();
  auto out = link_test::run([] {
    // Starts with a count of 0, so the first acquire waits until the body releases. Made before
    // the channel opens, as the callback may run from then on.
    gate = vuno_semaphore_alloc(1, 0);
    Intercom *intercom = open_recording({IntercomChannelIdInput});
    ASSERT_NE(intercom, nullptr);
    intercom_channel_open(intercom, IntercomChannelIdMatter, blocking_record, tag(IntercomChannelIdMatter));
    vTaskDelay(5);
    link_test::act([](Engine &engine, Time) {
      // Even numbers go to Matter and odd ones to Input, so frame 0 is the one that blocks and
      // five more, 300 bytes each, wait behind it.
      for (uint8_t i = 0; i < 6; ++i) {
        engine.send(i % 2 ? IntercomChannelIdInput : IntercomChannelIdMatter, std::vector<uint8_t>(300, i));
      }
    });
    vTaskDelay(200);
    while_blocked = delivered.size();
    rts_while_blocked = link_test::device_rts();
    vuno_semaphore_release(gate);
    vTaskDelay(20);
    // Holding up the receive side for 200 ticks must not count as a link error.
    after = link_test::status(intercom);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(while_blocked, 1u);
  EXPECT_FALSE(rts_while_blocked) << "the full receive FIFO holds the host off";
  EXPECT_EQ(after, IntercomStatusOk);
  ASSERT_EQ(delivered.size(), 6u);
  for (uint8_t i = 0; i < 6; ++i) {
    EXPECT_EQ(delivered[i].channel, i % 2 ? IntercomChannelIdInput : IntercomChannelIdMatter);
    // Each payload is filled with its frame's number, so a lost, repeated or swapped frame shows.
    EXPECT_EQ(delivered[i].payload, std::vector<uint8_t>(300, i)) << "frame " << int{i};
  }
}

}  // namespace
