// Queues: send and receive results from tasks and interrupts, time-outs,
// wake order, reset, read-back and the kernel's assertions.
#include <gtest/gtest.h>

#include <cstring>

#include "cm4.h"
#include "objects_support.h"
#include "queue.h"

using namespace objects_test;

namespace {

// Drives the queue API inside a simulated kernel and compares return values, fill levels and
// elapsed ticks with tables or with orders worked out by hand. Test bodies run as tasks and keep
// their queues in static blocks on their own stack. Helper tasks are spawned above the body's
// priority, so each one runs up to its blocking call before the body continues. One table of cases
// is run from a task, from an interrupt and with interrupts masked, and the rows that must wait
// are dropped for the last two. Cases that break a kernel rule run separately and must end in a
// halt.
constexpr UBaseType_t kLength = 2;

// The queue is declared last because members are initialised in declaration order and its creation
// writes into block. Placed first, it would be set up and then wiped by the zero initialisers. The
// handle points into this object, so the fixture has to stay in place while any task uses the
// queue.
struct QueueFixture {
  StaticQueue_t block{};
  uint32_t storage[kLength]{};
  QueueHandle_t queue = xQueueCreateStatic(kLength, sizeof(uint32_t), reinterpret_cast<uint8_t *>(storage), &block);

  // Queues 100, 101 and so on, so the front item after any non-empty fill of a new queue is 100.
  // The wait is zero, so asking for more than kLength items fails the assertion instead of
  // blocking the body. A failed ASSERT leaves just this helper, not the test that called it.
  void fill(int items) {
    for (int i = 0; i < items; ++i) {
      uint32_t value = 100 + i;
      ASSERT_EQ(xQueueSend(queue, &value, 0), pdPASS);
    }
  }
};

enum class Op { Send, Receive };
// Isr: in an interrupt; Masked: in a task with interrupts masked (PRIMASK),
// where callers also use the FromISR forms.
enum class Context { Task, Isr, Masked };

// One call on a queue already holding `prefill` items, with the state expected right after it.
struct QueueCase {
  const char *name;
  Op op;
  int prefill;
  TickType_t ticks;  // task context only; interrupts never wait
  BaseType_t result;
  UBaseType_t count_after;
  TickType_t elapsed;
};

const QueueCase kQueueCases[] = {
    {"SendToRoom", Op::Send, 0, 0, pdPASS, 1, 0},
    {"SendToFullNoWait", Op::Send, 2, 0, errQUEUE_FULL, 2, 0},
    {"SendToFullTimesOut", Op::Send, 2, 5, errQUEUE_FULL, 2, 5},
    {"ReceiveFront", Op::Receive, 2, 0, pdPASS, 1, 0},
    {"ReceiveEmptyNoWait", Op::Receive, 0, 0, errQUEUE_EMPTY, 0, 0},
    {"ReceiveEmptyTimesOut", Op::Receive, 0, 5, errQUEUE_EMPTY, 0, 5},
};

class QueueSemantics : public ::testing::TestWithParam<std::tuple<QueueCase, Context>> {};

TEST_P(QueueSemantics, ResultCountAndTime) {
  const auto [c, context] = GetParam();
  run([&] {
    QueueFixture f;
    f.fill(c.prefill);
    // The value 7 is one that fill() does not write, so a failed receive can be shown to have left
    // the caller's variable alone.
    uint32_t item = 7;
    BaseType_t result = pdFAIL;
    UBaseType_t count = 0;
    // Started after the prefill, so the elapsed ticks belong to the call under test.
    Stopwatch watch;
    if (context == Context::Task) {
      result = c.op == Op::Send ? xQueueSend(f.queue, &item, c.ticks) : xQueueReceive(f.queue, &item, c.ticks);
      count = uxQueueMessagesWaiting(f.queue);
    } else {
      auto from_isr = [&](BaseType_t *woken) {
        result = c.op == Op::Send ? xQueueSendFromISR(f.queue, &item, woken)
                                  : xQueueReceiveFromISR(f.queue, &item, woken);
        // Read inside the same interrupt or masked section as the call, so no task can change the
        // queue in between.
        count = uxQueueMessagesWaitingFromISR(f.queue);
      };
      if (context == Context::Isr) {
        in_isr(from_isr);
      } else {
        // No task waits on this queue, so woken stays pdFALSE and the yield after unmasking has
        // nothing to switch to.
        BaseType_t woken = pdFALSE;
        cm4_disable_irq();
        from_isr(&woken);
        cm4_enable_irq();
        portYIELD_FROM_ISR(woken);
      }
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(count, c.count_after);
    // Spaces and messages must add up to the length: after ReceiveFront one item is left, so 2 - 1
    // = 1 space.
    EXPECT_EQ(uxQueueSpacesAvailable(f.queue), kLength - c.count_after);
    EXPECT_EQ(watch.elapsed(), c.elapsed);
    if (c.op == Op::Receive) {
      EXPECT_EQ(item, c.result == pdPASS ? 100u : 7u);  // the front item, or untouched
    }
  });
}

// Interrupts never wait: they get the rows that complete at once.
std::vector<QueueCase> rows_without_wait() {
  std::vector<QueueCase> rows;
  for (const QueueCase &c : kQueueCases) {
    // Selects on the expected elapsed time, which drops the two rows that time out after 5 ticks
    // and keeps the other four.
    if (c.elapsed == 0) rows.push_back(c);
  }
  return rows;
}

// Uses the row name alone. The context comes from the instantiation prefix, so names need to be
// unique within the table but may repeat across suites.
std::string case_name(const ::testing::TestParamInfo<std::tuple<QueueCase, Context>> &info) {
  return std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Task, QueueSemantics, ::testing::Combine(::testing::ValuesIn(kQueueCases), ::testing::Values(Context::Task)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Isr, QueueSemantics,
                         ::testing::Combine(::testing::ValuesIn(rows_without_wait()), ::testing::Values(Context::Isr)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Masked, QueueSemantics,
                         ::testing::Combine(::testing::ValuesIn(rows_without_wait()), ::testing::Values(Context::Masked)),
                         case_name);

TEST(Queue, KeepsFifoOrderAcrossTheRingsEnd) {
  run([] {
    StaticQueue_t block;
    uint16_t storage[3];
    QueueHandle_t q = xQueueCreateStatic(3, sizeof(uint16_t), reinterpret_cast<uint8_t *>(storage), &block);
    uint16_t out = 0;
    // Fills all three slots. Reading 1 and 2 frees the first two, so 4 and 5 wrap round to them
    // while 3 stays in the last slot, and the final reads must cross the end of the storage.
    for (uint16_t v : {1, 2, 3}) ASSERT_EQ(xQueueSend(q, &v, 0), pdPASS);
    for (uint16_t want : {1, 2}) {
      ASSERT_EQ(xQueueReceive(q, &out, 0), pdPASS);
      EXPECT_EQ(out, want);
    }
    for (uint16_t v : {4, 5}) ASSERT_EQ(xQueueSend(q, &v, 0), pdPASS);
    for (uint16_t want : {3, 4, 5}) {
      ASSERT_EQ(xQueueReceive(q, &out, 0), pdPASS);
      EXPECT_EQ(out, want);
    }
    vQueueDelete(q);
  });
}

TEST(Queue, WakesWaitersByPriorityThenArrival) {
  run([] {
    QueueFixture f;
    Log log;
    // Each receiver outranks the body, so it runs at once and blocks.
    for (auto [name, priority] : {std::pair{"p11", 11}, {"p13a", 13}, {"p12", 12}, {"p13b", 13}}) {
      // The name is copied into the closure because the task uses it after its receive returns,
      // when this iteration's bindings are gone.
      spawn(name, priority, [&f, &log, name = std::string(name)] {
        uint32_t item;
        ASSERT_EQ(xQueueReceive(f.queue, &item, portMAX_DELAY), pdPASS);
        log.push_back(name + ":" + std::to_string(item));
      });
    }
    // Each send readies a receiver that outranks the body, which takes the item before the next
    // send. Four sends without waiting therefore fit a queue of length 2. The two tasks at 13 are
    // served first, in the order they blocked.
    for (uint32_t v = 1; v <= 4; ++v) ASSERT_EQ(xQueueSend(f.queue, &v, 0), pdPASS);
    EXPECT_EQ(log, (Log{"p13a:1", "p13b:2", "p12:3", "p11:4"}));
  });
}

TEST(Queue, SendFromInterruptWakesHigherPriorityReceiver) {
  run([] {
    QueueFixture f;
    uint32_t received = 0;
    spawn("receiver", kBodyPriority + 1, [&] { ASSERT_EQ(xQueueReceive(f.queue, &received, portMAX_DELAY), pdPASS); });
    BaseType_t woken = pdFALSE;
    in_isr([&](BaseType_t *w) {
      uint32_t v = 42;
      EXPECT_EQ(xQueueSendFromISR(f.queue, &v, w), pdPASS);
      // Copied out because the flag belongs to in_isr() and can be read just within the callback.
      woken = *w;
    });
    EXPECT_EQ(woken, pdTRUE);
    EXPECT_EQ(received, 42u);  // ran at the interrupt's exit
  });
}

TEST(Queue, ResetEmptiesAndWakesOneSender) {
  run([] {
    QueueFixture f;
    // A full queue makes both senders below block.
    f.fill(kLength);
    Log log;
    for (auto [name, priority] : {std::pair{"low", 11}, {"high", 12}}) {
      spawn(name, priority, [&f, &log, name = std::string(name)] {
        uint32_t v = 9;
        ASSERT_EQ(xQueueSend(f.queue, &v, portMAX_DELAY), pdPASS);
        log.push_back(name);
      });
    }
    // The reset discards both filled items and readies "high", which stores its 9 before the body
    // resumes. "low" stays blocked even though one slot is still free.
    EXPECT_EQ(xQueueReset(f.queue), pdPASS);
    EXPECT_EQ(log, (Log{"high"}));  // the reset wakes one sender only
    EXPECT_EQ(uxQueueMessagesWaiting(f.queue), 1u);
    uint32_t v;
    // Taking high's item is the event that releases "low", which then sends and logs before this
    // call returns to the body.
    ASSERT_EQ(xQueueReceive(f.queue, &v, 0), pdPASS);
    EXPECT_EQ(log, (Log{"high", "low"}));
  });
}

// Expected properties straight after creation. Semaphores and mutexes are queues with an item size
// of 0, so their creators ignore the storage argument. A mutex starts with a count of 1 because it
// is created free, and a binary semaphore starts empty.
struct ReadBackCase {
  const char *name;
  QueueHandle_t (*create)(StaticQueue_t *, uint8_t *storage);
  UBaseType_t length, item_size, count;
  uint8_t type;
};

const ReadBackCase kReadBackCases[] = {
    {"Base", [](StaticQueue_t *b, uint8_t *s) { return xQueueCreateStatic(4, 8, s, b); }, 4, 8, 0, queueQUEUE_TYPE_BASE},
    {"Binary", [](StaticQueue_t *b, uint8_t *) { return xQueueGenericCreateStatic(1, 0, nullptr, b, queueQUEUE_TYPE_BINARY_SEMAPHORE); },
     1, 0, 0, queueQUEUE_TYPE_BINARY_SEMAPHORE},
    {"Counting", [](StaticQueue_t *b, uint8_t *) { return xQueueCreateCountingSemaphoreStatic(3, 1, b); }, 3, 0, 1,
     queueQUEUE_TYPE_COUNTING_SEMAPHORE},
    {"Mutex", [](StaticQueue_t *b, uint8_t *) { return xQueueCreateMutexStatic(queueQUEUE_TYPE_MUTEX, b); }, 1, 0, 1,
     queueQUEUE_TYPE_MUTEX},
    {"RecursiveMutex", [](StaticQueue_t *b, uint8_t *) { return xQueueCreateMutexStatic(queueQUEUE_TYPE_RECURSIVE_MUTEX, b); },
     1, 0, 1, queueQUEUE_TYPE_RECURSIVE_MUTEX},
};

class QueueReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(QueueReadBack, LengthItemSizeCountAndType) {
  const ReadBackCase c = GetParam();
  run([&] {
    StaticQueue_t block;
    // Sized for the one row that stores data: 4 items of 8 bytes.
    uint8_t storage[32];
    QueueHandle_t q = c.create(&block, storage);
    EXPECT_EQ(static_cast<void *>(q), static_cast<void *>(&block));  // the handle is the block
    EXPECT_EQ(uxQueueGetQueueLength(q), c.length);
    EXPECT_EQ(uxQueueGetQueueItemSize(q), c.item_size);
    EXPECT_EQ(uxQueueMessagesWaiting(q), c.count);
    EXPECT_EQ(ucQueueGetQueueType(q), c.type);
    vQueueDelete(q);
  });
}

INSTANTIATE_TEST_SUITE_P(All, QueueReadBack, ::testing::ValuesIn(kReadBackCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The body is a plain function pointer, so a row cannot capture anything and must build all it
// needs itself.
struct AssertCase {
  const char *name;
  void (*body)();
};

const AssertCase kQueueAsserts[] = {
    {"UseAfterDelete",
     [] {
       QueueFixture f;
       // The fixture's memory is still in scope after the delete, so the send reaches a deleted
       // queue, not a vanished one.
       vQueueDelete(f.queue);
       uint32_t v = 1;
       xQueueSend(f.queue, &v, 0);
     }},
    {"ForeignPointer",
     [] {
       StaticQueue_t not_a_queue{};
       uxQueueMessagesWaiting(reinterpret_cast<QueueHandle_t>(&not_a_queue));
     }},
    {"BlockingWhileSchedulerSuspended",
     [] {
       QueueFixture f;
       uint32_t v;
       // The queue is empty and the wait is 5 ticks, so the receive would have to block, which is
       // not allowed while the scheduler is suspended. Nothing resumes the scheduler because the
       // halt is expected first.
       vTaskSuspendAll();
       xQueueReceive(f.queue, &v, 5);
     }},
    {"ZeroLength",
     [] {
       StaticQueue_t block;
       // Room for one 4-byte item, which leaves the zero length as the sole bad argument.
       uint8_t storage[4];
       xQueueCreateStatic(0, 4, storage, &block);
     }},
};

class QueueAssertions : public ::testing::TestWithParam<AssertCase> {};

// The reason is compared as text, so a halt for some other cause fails the row as well.
TEST_P(QueueAssertions, HaltWithKernelAssert) { EXPECT_EQ(run_until_halt(GetParam().body), "FreeRTOS Assert"); }

INSTANTIATE_TEST_SUITE_P(All, QueueAssertions, ::testing::ValuesIn(kQueueAsserts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
