// Stream buffers: send and receive results from tasks and interrupts,
// capacity, the trigger level, waking, reset and the assertions.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "objects_support.h"
#include "stream_buffer.h"

using namespace objects_test;

namespace {

// Checks how many bytes stream buffers accept and return, when blocked readers and writers wake,
// and how long calls take in a simulated kernel. A table of single calls runs from a task and, for
// rows that complete at once, from an interrupt. The other tests spawn a reader or writer above
// the body's priority, so it blocks first and then reacts within the body's next send, receive or
// interrupt. Misuse cases run separately and must halt the kernel.
constexpr size_t kStorage = 9;  // holds 8

// The handle is declared last so that block and storage are zeroed before the constructor creates
// the buffer in them. With the handle first, those initialisers would erase the new buffer's
// state.
struct StreamFixture {
  explicit StreamFixture(size_t trigger = 1) : sb(xStreamBufferCreateStatic(kStorage, trigger, storage, &block)) {}
  // Sends 0, 1, 2 and so on, starting again from 0 on each call. It does not wait, so a fill that
  // exceeds the free space fails the assertion instead of blocking.
  void fill(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    std::iota(data.begin(), data.end(), 0);
    ASSERT_EQ(xStreamBufferSend(sb, data.data(), bytes, 0), bytes);
  }
  StaticStreamBuffer_t block{};
  uint8_t storage[kStorage]{};
  StreamBufferHandle_t sb;
};

enum class Op { Send, Receive };
enum class Context { Task, Isr };

struct StreamCase {
  const char *name;
  Op op;
  size_t prefill, length;
  TickType_t ticks;  // task context only
  size_t result, available_after;
  TickType_t elapsed;
};

// Capacity is 8, so with 6 bytes present a 4-byte send has room for 2. With a wait it holds out 5
// ticks for all 4, then writes those 2. A 12-byte send into an empty buffer can gain nothing by
// waiting and writes 8 at once, even with portMAX_DELAY.
const StreamCase kStreamCases[] = {
    {"SendFillsCapacity", Op::Send, 0, 8, 0, 8, 8, 0},
    {"SendWritesWhatFits", Op::Send, 6, 4, 0, 2, 8, 0},
    {"SendWaitsThenWritesWhatFits", Op::Send, 6, 4, 5, 2, 8, 5},
    {"SendToFullNoWait", Op::Send, 8, 1, 0, 0, 8, 0},
    {"SendBeyondCapacityIntoEmpty", Op::Send, 0, 12, portMAX_DELAY, 8, 8, 0},
    {"ReceivePart", Op::Receive, 6, 4, 0, 4, 2, 0},
    {"ReceiveReturnsWhatIsThere", Op::Receive, 3, 10, 5, 3, 0, 0},
    {"ReceiveEmptyNoWait", Op::Receive, 0, 4, 0, 0, 0, 0},
    {"ReceiveEmptyTimesOut", Op::Receive, 0, 4, 5, 0, 0, 5},
};

class StreamSemantics : public ::testing::TestWithParam<std::tuple<StreamCase, Context>> {};

TEST_P(StreamSemantics, BytesAndTime) {
  const auto [c, context] = GetParam();
  run([&] {
    StreamFixture f;
    f.fill(c.prefill);
    // The filler 0xAA lies outside the values 0 to 7 that fill() can supply here, so a byte that
    // was not received cannot pass as data.
    std::vector<uint8_t> data(c.length, 0xAA);
    size_t result = 0;
    Stopwatch watch;
    if (context == Context::Task) {
      result = c.op == Op::Send ? xStreamBufferSend(f.sb, data.data(), c.length, c.ticks)
                                : xStreamBufferReceive(f.sb, data.data(), c.length, c.ticks);
    } else {
      in_isr([&](BaseType_t *woken) {
        result = c.op == Op::Send ? xStreamBufferSendFromISR(f.sb, data.data(), c.length, woken)
                                  : xStreamBufferReceiveFromISR(f.sb, data.data(), c.length, woken);
      });
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(watch.elapsed(), c.elapsed);
    EXPECT_EQ(xStreamBufferBytesAvailable(f.sb), c.available_after);
    // One byte of the storage stays unused, so the usable total is 9 - 1 = 8. After ReceivePart 2
    // bytes remain and 6 are free.
    EXPECT_EQ(xStreamBufferSpacesAvailable(f.sb), kStorage - 1 - c.available_after);
    if (c.op == Op::Receive) {
      for (size_t i = 0; i < result; ++i) EXPECT_EQ(data[i], i);  // in order, from the front
    }
    vStreamBufferDelete(f.sb);
  });
}

// Interrupts never wait: they get the rows that complete at once.
std::vector<StreamCase> rows_without_wait() {
  std::vector<StreamCase> rows;
  for (const StreamCase &c : kStreamCases) {
    // Tests the elapsed time and not the ticks argument: SendBeyondCapacityIntoEmpty has an
    // endless wait but finishes at once, so it stays in. Two of the nine rows are dropped.
    if (c.elapsed == 0) rows.push_back(c);
  }
  return rows;
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<StreamCase, Context>> &info) {
  return std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Task, StreamSemantics, ::testing::Combine(::testing::ValuesIn(kStreamCases), ::testing::Values(Context::Task)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Isr, StreamSemantics,
                         ::testing::Combine(::testing::ValuesIn(rows_without_wait()), ::testing::Values(Context::Isr)),
                         case_name);

TEST(StreamBuffer, KeepsByteOrderAcrossTheRingsEnd) {
  run([] {
    StreamFixture f;
    uint8_t out[8];
    f.fill(6);
    // Leaves just the value 5 in the buffer. The 7 new bytes then use up all the free space and
    // wrap past the end of the 9-byte storage, so the last read has to join both parts.
    ASSERT_EQ(xStreamBufferReceive(f.sb, out, 5, 0), 5u);
    const uint8_t more[] = {10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(xStreamBufferSend(f.sb, more, sizeof more, 0), 7u);
    ASSERT_EQ(xStreamBufferReceive(f.sb, out, sizeof out, 0), 8u);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{5, 10, 11, 12, 13, 14, 15, 16}));
  });
}

TEST(StreamBuffer, BlockedReaderWakesOnlyAtTheTriggerLevel) {
  run([] {
    StreamFixture f(4);
    size_t got = 0;
    spawn("reader", kBodyPriority + 1, [&] {
      uint8_t out[8];
      got = xStreamBufferReceive(f.sb, out, sizeof out, portMAX_DELAY);
    });
    const uint8_t data[4] = {1, 2, 3, 4};
    // Three bytes are below the trigger level of 4, so the reader stays blocked. The fourth byte
    // releases it, and it takes all 4 although it asked for up to 8.
    ASSERT_EQ(xStreamBufferSend(f.sb, data, 3, 0), 3u);
    EXPECT_EQ(got, 0u);
    ASSERT_EQ(xStreamBufferSend(f.sb, data + 3, 1, 0), 1u);
    EXPECT_EQ(got, 4u);
  });
}

TEST(StreamBuffer, ReaderTimingOutTakesBytesBelowTheTrigger) {
  run([] {
    StreamFixture f(4);
    size_t got = 0;
    TickType_t waited = 0;
    spawn("reader", kBodyPriority + 1, [&] {
      uint8_t out[8];
      // Started inside the reader, so it measures that task's own wait and not the body's longer
      // delay.
      Stopwatch watch;
      got = xStreamBufferReceive(f.sb, out, sizeof out, 10);
      waited = watch.elapsed();
    });
    const uint8_t data[2] = {1, 2};
    ASSERT_EQ(xStreamBufferSend(f.sb, data, 2, 0), 2u);
    // Twenty ticks let the reader's 10-tick wait run out. Two bytes did not reach the trigger, yet
    // the time-out still hands them over.
    vTaskDelay(20);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(waited, 10u);
  });
}

TEST(StreamBuffer, BlockedWriterFinishesOnceReadsMadeRoom) {
  run([] {
    StreamFixture f;
    f.fill(8);
    size_t written = 0;
    spawn("writer", kBodyPriority + 1, [&] {
      const uint8_t data[4] = {};
      written = xStreamBufferSend(f.sb, data, sizeof data, portMAX_DELAY);
    });
    uint8_t out[2];
    ASSERT_EQ(xStreamBufferReceive(f.sb, out, 2, 0), 2u);
    EXPECT_EQ(written, 0u);  // woken, but 4 bytes do not fit yet
    // The second read raises the free space from 2 to 4 bytes, so the writer can store its whole
    // message. The buffer ends up full again: 8 - 4 + 4 = 8.
    ASSERT_EQ(xStreamBufferReceive(f.sb, out, 2, 0), 2u);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(xStreamBufferBytesAvailable(f.sb), 8u);
  });
}

TEST(StreamBuffer, InterruptSendWakesReaderAtTheTrigger) {
  run([] {
    StreamFixture f(2);
    size_t got = 0;
    spawn("reader", kBodyPriority + 1, [&] {
      uint8_t out[8];
      got = xStreamBufferReceive(f.sb, out, sizeof out, portMAX_DELAY);
    });
    const uint8_t data[2] = {7, 8};
    // Collects one flag per interrupt. The first byte is below the trigger of 2 and wakes nobody,
    // and the second reaches it.
    std::vector<BaseType_t> woken;
    for (int i = 0; i < 2; ++i) {
      in_isr([&](BaseType_t *w) {
        EXPECT_EQ(xStreamBufferSendFromISR(f.sb, data + i, 1, w), 1u);
        woken.push_back(*w);
      });
    }
    EXPECT_EQ(woken, (std::vector<BaseType_t>{pdFALSE, pdTRUE}));
    EXPECT_EQ(got, 2u);
  });
}

TEST(StreamBuffer, InterruptReceiveWakesWriter) {
  run([] {
    StreamFixture f;
    f.fill(8);
    size_t written = 0;
    spawn("writer", kBodyPriority + 1, [&] {
      const uint8_t data[1] = {};
      written = xStreamBufferSend(f.sb, data, 1, portMAX_DELAY);
    });
    BaseType_t woken = pdFALSE;
    in_isr([&](BaseType_t *w) {
      uint8_t out[1];
      EXPECT_EQ(xStreamBufferReceiveFromISR(f.sb, out, 1, w), 1u);
      woken = *w;
    });
    EXPECT_EQ(woken, pdTRUE);
    // The writer ran at the interrupt's exit, so its byte is already stored when in_isr() returns.
    EXPECT_EQ(written, 1u);
  });
}

TEST(StreamBuffer, ResetIsRefusedWhileATaskIsBlocked) {
  run([] {
    StreamFixture f(4);
    f.fill(2);
    uint8_t out[8];
    spawn("reader", kBodyPriority + 1, [&] {
      // Empties the buffer first, because a receive that finds any bytes returns at once, even
      // below the trigger level, and the next call is meant to block.
      ASSERT_EQ(xStreamBufferReceive(f.sb, out, 2, 0), 2u);
      xStreamBufferReceive(f.sb, out, sizeof out, portMAX_DELAY);
    });
    // One byte is below the trigger of 4, so the reader stays blocked and the refused reset must
    // leave that byte in place.
    f.fill(1);
    EXPECT_EQ(xStreamBufferReset(f.sb), pdFAIL);
    EXPECT_EQ(xStreamBufferBytesAvailable(f.sb), 1u);
    f.fill(3);  // reaches the trigger: the reader takes everything and ends
    EXPECT_EQ(xStreamBufferReset(f.sb), pdPASS);
    f.fill(5);
    EXPECT_EQ(xStreamBufferReset(f.sb), pdPASS);
    EXPECT_EQ(xStreamBufferBytesAvailable(f.sb), 0u);
    EXPECT_EQ(xStreamBufferSpacesAvailable(f.sb), 8u);
  });
}

TEST(StreamBuffer, StoresTheTriggerLevelWithZeroAsOne) {
  run([] {
    // The upper bound is the storage size, 9, although 8 bytes is the most that can be held. A
    // level of 10 is the TriggerAboveSize case below.
    for (auto [given, stored] : {std::pair<size_t, size_t>{0, 1}, {1, 1}, {5, 5}, {kStorage, kStorage}}) {
      StreamFixture f(given);
      EXPECT_EQ(xStreamBufferGetTriggerLevel(f.sb), stored) << "given " << given;
    }
  });
}

struct AssertCase {
  const char *name;
  void (*body)();
};

const AssertCase kStreamAsserts[] = {
    {"TriggerAboveSize", [] { StreamFixture f(kStorage + 1); }},
    {"UseAfterDelete",
     [] {
       StreamFixture f;
       vStreamBufferDelete(f.sb);
       xStreamBufferBytesAvailable(f.sb);
     }},
    {"SecondBlockedReader",
     [] {
       // Static because the reader's lambda captures nothing and still has to reach the fixture.
       static StreamFixture f;
       spawn("reader", kBodyPriority + 1, [] {
         uint8_t out[1];
         xStreamBufferReceive(f.sb, out, 1, portMAX_DELAY);
       });
       uint8_t out[1];
       // The first reader is already blocked and the buffer is empty, so a non-zero wait would
       // make the body a second blocked reader.
       xStreamBufferReceive(f.sb, out, 1, 5);
     }},
    {"MessageBuffer",
     [] {
       StaticStreamBuffer_t block;
       uint8_t storage[8];
       // The pdTRUE argument asks for a message buffer. The size and trigger level are valid, so
       // that request is what must cause the halt.
       xStreamBufferGenericCreateStatic(sizeof storage, 1, pdTRUE, storage, &block, nullptr, nullptr);
     }},
};

class StreamAssertions : public ::testing::TestWithParam<AssertCase> {};

TEST_P(StreamAssertions, HaltWithKernelAssert) { EXPECT_EQ(run_until_halt(GetParam().body), "FreeRTOS Assert"); }

INSTANTIATE_TEST_SUITE_P(All, StreamAssertions, ::testing::ValuesIn(kStreamAsserts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
