// Channel 5's system frames end to end, byte for byte: what the device
// answers to each command before and after Init, the frames it drops (bad
// size, source, type, unknown command, the device's own SetStatus), the
// single mailbox, and the link's loss.
#include <gtest/gtest.h>

#include <cstring>

#include "ble_fixture.h"

namespace {

using namespace ble_test;
using Bytes = std::vector<uint8_t>;

Bytes header(uint8_t result, uint8_t command, uint8_t source, uint8_t type, uint32_t data_size) {
  return {result, command, 0, 0, 0, 0, 0, 0, source, type, static_cast<uint8_t>(data_size),
          static_cast<uint8_t>(data_size >> 8), static_cast<uint8_t>(data_size >> 16),
          static_cast<uint8_t>(data_size >> 24)};
}

Bytes with(Bytes head, const Bytes &data) {
  head.insert(head.end(), data.begin(), data.end());
  return head;
}

TEST(BleSystemFrames, AnswersByteForByteBeforeAndAfterInit) {
  const Outcome outcome = run([](World &world) {
    // GetStatus before anything: Reset and an all-zero address.
    auto status = ask(hb::SystemCommand::GetStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(hb::encode(*status), with(header(1, 5, 1, 2, 19), Bytes(19, 0)));
    // Commands that need the worker answer with result 0 before Init.
    for (auto command : {hb::SystemCommand::Enable, hb::SystemCommand::Disable, hb::SystemCommand::ForgetPairing}) {
      SCOPED_TRACE(static_cast<int>(command));
      const auto answer = ask(command);
      ASSERT_TRUE(answer);
      EXPECT_EQ(hb::encode(*answer), header(0, static_cast<uint8_t>(command), 1, 2, 0));
    }
    const auto rename = ask(hb::SystemCommand::SetDeviceName, {'P', 'a', 'd'});
    ASSERT_TRUE(rename);
    EXPECT_EQ(hb::encode(*rename), with(header(0, 8, 1, 2, 3), {'P', 'a', 'd'}));
    EXPECT_NE(log().find("before Init, refused"), std::string::npos);

    // Init answers with the received data; Enable with the new status.
    const auto init = ask(hb::SystemCommand::Init, {7, 7});
    ASSERT_TRUE(init);
    EXPECT_EQ(hb::encode(*init), with(header(1, 1, 1, 2, 2), {7, 7}));
    const auto enable = ask(hb::SystemCommand::Enable);
    ASSERT_TRUE(enable);
    EXPECT_EQ(hb::encode(*enable), with(header(1, 3, 1, 2, 1), {3}));
    // Enable twice: skipped by the worker, answered all the same.
    const auto again = ask(hb::SystemCommand::Enable);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data, Bytes({3}));
    EXPECT_NE(log().find("BLE not in Idle state, skip advertise start"), std::string::npos);
    const auto disable = ask(hb::SystemCommand::Disable);
    ASSERT_TRUE(disable);
    EXPECT_EQ(hb::encode(*disable), header(1, 4, 1, 2, 0));
    EXPECT_EQ(ble_get_status(world.ble), BleServiceStatusReady);
    EXPECT_NE(log().find("BLE Stopped"), std::string::npos);
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleSystemFrames, FramesOutsideTheRulesAreDroppedAndNothingRunsAgain) {
  const Outcome outcome = run([](World &) {
    ASSERT_TRUE(ask(hb::SystemCommand::GetStatus));
    const size_t before = frames().size();
    const Bytes get_status = header(1, 5, 1, 1, 0);
    Bytes data_past_end = header(1, 5, 1, 1, 10);
    data_past_end.resize(20);
    Bytes wrapping = header(1, 5, 1, 1, 0xFFFFFFF6u);
    Bytes too_long = header(1, 5, 1, 1, 0);
    too_long.resize(1005);
    const Bytes cases[] = {
        Bytes(get_status.begin(), get_status.begin() + 13),  // shorter than a header: never the previous command
        {},                                                 // empty
        data_past_end,                                      // data size beyond the frame
        wrapping,                                           // a size that wraps the sum
        too_long,                                           // more than a frame may hold
        header(1, 5, 0, 1, 0),                              // unknown source
        header(1, 5, 3, 1, 0),
        header(1, 5, 1, 0, 0),                              // unknown type
        header(1, 5, 1, 3, 0),
        header(1, 0, 1, 1, 0),                              // command 0
        header(1, 9, 1, 1, 0),                              // past the table
        header(1, 6, 1, 1, 19),                             // SetStatus from the host
        header(1, 6, 1, 2, 0),
    };
    for (const Bytes &c : cases) send_raw(c);
    // A valid request after them is the only one answered.
    send_raw(get_status);
    ASSERT_TRUE(wait_answer(hb::SystemCommand::GetStatus, before));
    vTaskDelay(500);
    EXPECT_EQ(frames().size(), before + 1);
    EXPECT_NE(log().find("Dropped a frame of 13 bytes"), std::string::npos);
    EXPECT_NE(log().find("Dropped a frame of 20 bytes"), std::string::npos);
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleSystemFrames, ASecondFrameWhileTheMailboxIsBusyIsLostAfter100Ticks) {
  Options options;
  options.start_nwp = false;  // Init waits for the store, which never opens
  const Outcome outcome = run(
      [](World &) {
        send(hb::system_request(hb::SystemCommand::Init));
        vTaskDelay(50);
        const double sent = now_ms();
        send(hb::system_request(hb::SystemCommand::GetStatus));
        ASSERT_TRUE(wait_until([] { return log().find("Packet lost!") != std::string::npos; }, 1000)) << log();
        EXPECT_GE(now_ms() - sent, 100.0);
        EXPECT_TRUE(frames().empty());
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

TEST(BleSystemFrames, TheLinksLossDeinitialisesTheServicesOnce) {
  const Outcome outcome = run([](World &world) {
    ASSERT_TRUE(ask(hb::SystemCommand::Init));
    // A corrupt frame from the host: the link fails for good.
    link_test::act([](host_intercom::Engine &engine, host_intercom::Time) {
      engine.inject_bad_check(hb::kChannel, std::vector<uint8_t>(14, 0));
    });
    ASSERT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusError; }, 3000));
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

// Another firmware's host: the link never comes up, the services are never
// made, and the Deinit that the failure brings finds nothing to undo.
TEST(BleSystemFrames, ALinkThatNeverSynchronisesDeinitialisesNothingThatIsNotThere) {
  Options options;
  options.start_nwp = false;
  options.control_string = "0000000000000000000000000000000000000000";
  const Outcome outcome = run(
      [](World &world) {
        ASSERT_TRUE(wait_until([&] { return ble_get_status(world.ble) == BleServiceStatusError; }, 5000));
      },
      options);
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace

namespace {

size_t count(const std::string &text, const std::string &needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A second Init sets the same worker up again (its thread stopped first),
// so nothing grows; a 14-byte name without a terminating zero is logged by
// its length.
TEST(BleSystemFrames, ARepeatedInitReusesTheWorkerWithoutGrowingTheHeap) {
  const Outcome outcome = run([](World &) {
    ASSERT_TRUE(ask(hb::SystemCommand::Init));
    ASSERT_TRUE(ask(hb::SystemCommand::Enable));
    const auto rename = ask(hb::SystemCommand::SetDeviceName, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                                              'K', 'L', 'M', 'N'});
    ASSERT_TRUE(rename);
    ASSERT_TRUE(ask(hb::SystemCommand::Disable));
    vTaskDelay(10);
    const size_t heap = link_test::heap_free();
    for (int round = 0; round < 3; ++round) {
      ASSERT_TRUE(ask(hb::SystemCommand::Init));
      ASSERT_TRUE(ask(hb::SystemCommand::Enable));
      ASSERT_TRUE(ask(hb::SystemCommand::Disable));
    }
    vTaskDelay(10);
    EXPECT_EQ(link_test::heap_free(), heap);
    EXPECT_EQ(count(log(), "Worker Thread Start"), 4u);
    EXPECT_EQ(count(log(), "BLE Stopped"), 4u);
    EXPECT_NE(log().find("New device name: ABCDEFGHIJKLMN, size: 14"), std::string::npos);
    EXPECT_NE(log().find("Local name: YARO Pad, size: 9"), std::string::npos);
  });
  EXPECT_FALSE(outcome.link.result.halted) << outcome.link.result.halt_reason;
}

}  // namespace
