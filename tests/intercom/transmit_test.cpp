// Transmit: channel readiness, splitting into frames, the completion
// time-out and the heartbeat.
#include <gtest/gtest.h>

#include <vector>

#include "FreeRTOS.h"
#include "link_fixture.h"
#include "task.h"

namespace {

using host_intercom::Time;
using link_test::find;
using std::chrono::milliseconds;

// Every other option keeps its default, so the host is attached, at the link's rate and silent
// apart from announcing these channels.
link_test::HostOptions announcing(std::vector<uint8_t> channels) {
  link_test::HostOptions host;
  host.announce = std::move(channels);
  return host;
}

// On the firmware's side: starts the link, waits for it to settle, opens
// the Input channel and then has the host hold RTS off, so that no frame
// leaves from here on.
void open_input_with_rts_held_off(Intercom *&intercom, IntercomChannel *&channel) {
  // ASSERT_EQ returns from the current function only, and needs that function to return void. The
  // two handles therefore come back through reference parameters, and callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well when the link never came up.
  intercom = link_test::start_link();
  ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
  channel = intercom_channel_open(intercom, IntercomChannelIdInput, nullptr, nullptr);
  // Opening the channel sends an announcement frame. It needs these ticks to leave before RTS goes
  // off, or it would itself be the stuck frame and the time measured by the callers would start
  // too early.
  vTaskDelay(5);
  link_test::act([](host_intercom::Engine &engine, Time now) { engine.hold_rts_off(true, now); });
}

// Test data in which a lost, repeated or swapped block shows up. The factor 7 runs through all 256
// byte values before it repeats, and i / 256 shifts each further run by one: index 0 gives 0,
// index 256 gives 1792 + 1, which is 1 as a byte.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return data;
}

TEST(IntercomTransmit, SendOf2500BytesGoesOutAsFramesOf1019And1019And462) {
  // The firmware body below is a lambda without captures. It can name static locals directly,
  // which is how results get from the simulated task to the checks after the run.
  static size_t sent;
  static size_t heap_up, heap_end;
  static const std::vector<uint8_t> data = pattern(2500);
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdCli, nullptr, nullptr);
        // Lets the traffic caused by the open finish before the baseline is read. A buffer still
        // held here and freed later would make heap_end differ from heap_up without any fault in
        // the send.
        vTaskDelay(5);
        heap_up = link_test::heap_free();
        sent = intercom_tx(channel, data.data(), data.size(), VunoWaitForever);
        // The send may return while its last frame is still on its way out, so the link gets a few
        // ticks to finish and release what it holds before the heap is read again.
        vTaskDelay(5);
        heap_end = link_test::heap_free();
      },
      announcing({IntercomChannelIdCli}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(sent, 2500u);
  const auto frames = link_test::frames_on(out, IntercomChannelIdCli);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].size(), 1019u);
  EXPECT_EQ(frames[1].size(), 1019u);
  EXPECT_EQ(frames[2].size(), 462u);
  // Sizes alone would not notice wrong content. Comparing the joined frames with the source shows
  // that each one carries on where the last stopped: the second must begin with byte 1019, whose
  // value is 7133 + 3, or 224 after truncation.
  std::vector<uint8_t> joined;
  for (const auto &frame : frames) joined.insert(joined.end(), frame.begin(), frame.end());
  EXPECT_EQ(joined, data);
  EXPECT_EQ(heap_end, heap_up);
}

TEST(IntercomTransmit, ZeroTimeOutOnAnUnannouncedChannelReturnsZeroAtOnce) {
  static size_t sent;
  static TickType_t took;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        // The host announces Input only, so this channel is open on the device's side but has no
        // ready peer, and the send has something to wait for.
        IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdBle, nullptr, nullptr);
        vTaskDelay(5);
        const uint8_t byte = 1;
        const TickType_t start = xTaskGetTickCount();
        sent = intercom_tx(channel, &byte, 1, 0);
        took = xTaskGetTickCount() - start;
      },
      announcing({IntercomChannelIdInput}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(sent, 0u);
  EXPECT_EQ(took, 0u);
  EXPECT_TRUE(link_test::frames_on(out, IntercomChannelIdBle).empty());
}

TEST(IntercomTransmit, ChannelAnnouncedBeforeItIsOpenedHereSendsWithoutWaiting) {
  static size_t sent;
  static TickType_t took;
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        vTaskDelay(10);  // the host's announcement arrives first
        IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdTlsCrypto, nullptr, nullptr);
        const uint8_t data[] = {1, 2, 3};
        const TickType_t start = xTaskGetTickCount();
        sent = intercom_tx(channel, data, sizeof data, 100);
        took = xTaskGetTickCount() - start;
        vTaskDelay(5);
      },
      announcing({IntercomChannelIdTlsCrypto}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  const size_t other = find(out.log, "[IntercomMeta] \033[0mOTHER side ready: TlsCrypto");
  ASSERT_NE(other, std::string::npos) << out.log;
  // The search starts at the host's line, so it succeeds only if the device's own ready line is
  // logged after it. This confirms that the test really covered the announced-first order.
  EXPECT_NE(find(out.log, "[IntercomMeta] \033[0mTHIS side ready: TlsCrypto", other), std::string::npos);
  EXPECT_EQ(sent, 3u);
  EXPECT_LE(took, 1u) << "waits for the announcement frame to leave at most";
  const auto frames = link_test::frames_on(out, IntercomChannelIdTlsCrypto);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], (std::vector<uint8_t>{1, 2, 3}));
}

TEST(IntercomTransmit, HostHoldingRtsOffGivesErrorTimeout1000msAfterTheFrameStarted) {
  static TickType_t failed_after;
  static IntercomStatus settled;
  auto out = link_test::run(
      [] {
        Intercom *intercom = nullptr;
        IntercomChannel *channel = nullptr;
        ASSERT_NO_FATAL_FAILURE(open_input_with_rts_held_off(intercom, channel));
        // 600 bytes stay below the 1019 that fit into one frame, so a single frame is in flight
        // and a single completion time-out is measured.
        const std::vector<uint8_t> data(600, 0x33);
        const TickType_t start = xTaskGetTickCount();
        // The full count comes back although RTS is off: it means the data was accepted, not that
        // it left. The failure can therefore only be seen in the link's status, which the loop
        // below polls once a tick.
        ASSERT_EQ(intercom_tx(channel, data.data(), data.size(), VunoWaitForever), 600u);
        while (link_test::status(intercom) == IntercomStatusOk && xTaskGetTickCount() - start < 3000) vTaskDelay(1);
        // The loop gives up after 3000 ticks, so a link that stays Ok fails the checks below
        // instead of hanging the run.
        failed_after = xTaskGetTickCount() - start;
        settled = link_test::status(intercom);
        // The status changes before the service has written its error lines; these ticks let them
        // reach the log.
        vTaskDelay(10);
      },
      announcing({IntercomChannelIdInput}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(settled, IntercomStatusErrorTimeout);
  EXPECT_GE(failed_after, 1000u);
  EXPECT_LE(failed_after, 1003u);
  const size_t line = find(out.log, "[Intercom] \033[0mOther side is not responding");
  ASSERT_NE(line, std::string::npos) << out.log;
  EXPECT_NE(find(out.log, "Unrecoverable error encountered. Suspending service...", line), std::string::npos);
}

TEST(IntercomTransmit, SenderWithA100msLimitBehindAStuckFrameReturnsAfter100ms) {
  static size_t sent;
  static TickType_t took;
  auto out = link_test::run(
      [] {
        Intercom *intercom = nullptr;
        IntercomChannel *channel = nullptr;
        ASSERT_NO_FATAL_FAILURE(open_input_with_rts_held_off(intercom, channel));
        const uint8_t stuck = 0x77;
        // This byte is accepted at once and then occupies the transmitter, since its frame cannot
        // leave. The next send has to queue behind it.
        ASSERT_EQ(intercom_tx(channel, &stuck, 1, VunoWaitForever), 1u);
        const std::vector<uint8_t> data(2500, 0x44);
        const TickType_t start = xTaskGetTickCount();
        // The limit of 100 ticks lies far below the 1000 ms after which the link itself gives up
        // on the stuck frame, so the return comes from the sender's own time-out. A result of 0
        // means that not even the first of the three frames was accepted.
        sent = intercom_tx(channel, data.data(), data.size(), 100);
        took = xTaskGetTickCount() - start;
      },
      announcing({IntercomChannelIdInput}));
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_EQ(sent, 0u);
  EXPECT_GE(took, 100u);
  EXPECT_LE(took, 101u);
}

TEST(IntercomTransmit, HeartbeatGoesOutAtOnceThenEvery5s) {
  auto out = link_test::run([] {
    Intercom *intercom = link_test::start_link();
    ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
    // Long enough for the beats at about 0, 5, 10 and 15 s after synchronisation, and too short
    // for the one at 20 s: hence exactly four.
    vTaskDelay(16000);
  });
  ASSERT_FALSE(out.result.halted) << out.result.halt_reason;
  // Stays empty if the host never synchronised. The assertion after the loop must come before the
  // value is dereferenced, just as the count check must come before beats[0] is read.
  std::optional<Time> synchronised;
  std::vector<Time> beats;
  for (const auto &[at, event] : out.events) {
    if (std::holds_alternative<host_intercom::event::Synchronised>(event)) synchronised = at;
    if (std::holds_alternative<host_intercom::event::HeartbeatSeen>(event)) beats.push_back(at);
  }
  ASSERT_TRUE(synchronised);
  ASSERT_EQ(beats.size(), 4u);
  EXPECT_LT(beats[0] - *synchronised, milliseconds(3));
  // A 5000-tick sleep counts tick interrupts: begun between two ticks (the
  // handshake's polled waits end there), it ends up to a tick early.
  for (size_t i = 1; i < beats.size(); ++i) {
    EXPECT_GE(beats[i] - beats[i - 1], milliseconds(4999));
    EXPECT_LT(beats[i] - beats[i - 1], milliseconds(5002));
  }
}

// One forbidden call. The member is a plain function pointer, so the cases must be lambdas without
// captures; whatever they need arrives as an argument or lives at namespace scope, as kByte does.
struct MisuseCase {
  const char *name;
  void (*misuse)(Intercom *intercom, IntercomChannel *channel);
};

class IntercomMisuse : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(IntercomMisuse, StopsTheSystem) {
  static const MisuseCase *current;
  // The parameter object outlives the test body, so keeping its address is enough for the firmware
  // lambda, which cannot capture it.
  current = &GetParam();
  auto out = link_test::run(
      [] {
        Intercom *intercom = link_test::start_link();
        ASSERT_EQ(link_test::wait_until_settled(intercom), IntercomStatusOk);
        // Opened correctly before the misuse, so the cases that take the channel break one rule
        // only. SendNullData has a valid size with no data, and SendNothing has valid data with
        // size 0.
        IntercomChannel *channel = intercom_channel_open(intercom, IntercomChannelIdInput, nullptr, nullptr);
        current->misuse(intercom, channel);
      },
      announcing({IntercomChannelIdInput}));
  EXPECT_TRUE(out.result.halted);
  // The text ties the halt to an argument check; a halt for another reason, such as a kernel
  // assertion, would not satisfy it. If the set-up above fails, the body returns early without
  // halting, and the test fails on the line before.
  EXPECT_NE(find(out.log, "vuno_check failed"), std::string::npos) << out.log;
}

const uint8_t kByte = 1;
INSTANTIATE_TEST_SUITE_P(
    Calls, IntercomMisuse,
    ::testing::Values(
        MisuseCase{"OpenChannel11",
                   [](Intercom *i, IntercomChannel *) { intercom_channel_open(i, 11, nullptr, nullptr); }},
        MisuseCase{"OpenOnNullLink",
                   [](Intercom *, IntercomChannel *) { intercom_channel_open(nullptr, 0, nullptr, nullptr); }},
        MisuseCase{"SendOnNullChannel", [](Intercom *, IntercomChannel *) { intercom_tx(nullptr, &kByte, 1, 0); }},
        MisuseCase{"SendNullData", [](Intercom *, IntercomChannel *c) { intercom_tx(c, nullptr, 1, 0); }},
        MisuseCase{"SendNothing", [](Intercom *, IntercomChannel *c) { intercom_tx(c, &kByte, 0, 0); }},
        MisuseCase{"StateOfNullLink", [](Intercom *, IntercomChannel *) { intercom_get_state(nullptr); }}),
    [](const ::testing::TestParamInfo<MisuseCase> &info) { return info.param.name; });

}  // namespace
