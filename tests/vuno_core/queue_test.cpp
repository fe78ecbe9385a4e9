// Message queue and stream buffer: the error tables from a task and from an
// interrupt, the notifications an event loop would see, and the fatal
// misuses. The notifications are observed through a recording definition
// of the event loop's item hook, with fake items placed in the links.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "cm4.h"
#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/message_queue.h"
#include "vuno/stream_buffer.h"
#include "vuno/thread.h"

// Drives message queues and stream buffers on the simulated core, from a task and from a simulated
// interrupt, and checks statuses, fill levels, elapsed ticks and the order of notifications. A
// test subscribes by writing the two fake items into an object's link; the notify hook then
// appends the item's name to a record shared by the whole binary, which a test must clear before
// it compares it. Ordinary bodies go through a wrapper that also demands an unchanged free heap,
// while the misuse table runs directly in a task and expects the run to halt with a given reason.
struct VunoEventLoopItem {
  const char *name;
};

namespace {

// Names are appended in call order, so comparing the whole vector checks the number of
// notifications as well as their sequence.
std::vector<std::string> notified;
VunoEventLoopItem item_in{"in"};
VunoEventLoopItem item_out{"out"};

// The link receives plain pointers to static items, which therefore outlive any queue or buffer
// under test. Both directions are set at once, so every subscribed object reports puts and gets
// alike.
void subscribe(VunoEventLoopLink *link) {
  link->item_in = &item_in;
  link->item_out = &item_out;
}
// Has to run before the object is freed: a free with the link still set halts the run, as the two
// FreedWhileSubscribed cases show.
void unsubscribe(VunoEventLoopLink *link) { *link = VunoEventLoopLink{nullptr, nullptr}; }

// The body must free everything it allocates from the runtime's heap, because the free figure is
// read again after it and has to match exactly. If the body halts the run, that comparison is not
// reached and the last expectation reports the halt reason instead.
void run_balanced(const std::function<void()> &body) {
  const sim::Result result = sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    body();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

}  // namespace

// Stands in for the event loop's definition in this binary (which uses no
// event loop): records which item was notified.
extern "C" void vuno_event_loop_item_notify(VunoEventLoopItem *item) { notified.push_back(item->name); }

namespace {

TEST(MessageQueue, CarriesMessagesInOrderAndNotifiesBothDirections) {
  run_balanced([] {
    notified.clear();  // the record is shared by every case of the binary
    VunoMessageQueue *queue = vuno_message_queue_alloc(2, sizeof(uint32_t));
    VunoEventLoopLink *link = vuno_message_queue_event_loop_contract.get_link(queue);
    subscribe(link);
    const uint32_t first = 11, second = 22;
    EXPECT_FALSE(vuno_message_queue_event_loop_contract.get_level(queue, VunoEventLoopEventIn));
    EXPECT_EQ(vuno_message_queue_put(queue, &first, 0), VunoStatusOk);
    EXPECT_EQ(vuno_message_queue_put(queue, &second, 0), VunoStatusOk);
    // With both slots taken the queue is readable but not writable, so the In level is true and
    // the Out level false.
    EXPECT_TRUE(vuno_message_queue_event_loop_contract.get_level(queue, VunoEventLoopEventIn));
    EXPECT_FALSE(vuno_message_queue_event_loop_contract.get_level(queue, VunoEventLoopEventOut));
    EXPECT_EQ(vuno_message_queue_get_count(queue), 2u);
    EXPECT_EQ(vuno_message_queue_get_space(queue), 0u);
    uint32_t out = 0;
    EXPECT_EQ(vuno_message_queue_get(queue, &out, 0), VunoStatusOk);
    EXPECT_EQ(out, first);
    EXPECT_EQ(vuno_message_queue_reset(queue), VunoStatusOk);
    EXPECT_EQ(vuno_message_queue_get_count(queue), 0u);
    // Two puts give the two "in" entries. The get gives the first "out", and the reset, which
    // discards the one message left, gives the second.
    EXPECT_EQ(notified, (std::vector<std::string>{"in", "in", "out", "out"}));
    unsubscribe(link);
    vuno_message_queue_free(queue);
  });
}

struct QueueCase {
  const char *name;
  bool in_interrupt;
  bool full;  // a put on a full queue, else a get on an empty one
  // In ticks. From a task it decides between an immediate refusal and a timed wait; from an
  // interrupt any of the table's nonzero values is refused.
  uint32_t timeout;
  bool null_message;
  VunoStatus expected;
};

// Test names and failure messages show the case by its name.
void PrintTo(const QueueCase &c, std::ostream *os) { *os << c.name; }

class MessageQueueErrors : public ::testing::TestWithParam<QueueCase> {};

// Makes one failing call on a one-slot queue, in the context the row asks for, then checks the
// status, the untouched count and the ticks that passed.
TEST_P(MessageQueueErrors, AnswerByContextAndTimeout) {
  const QueueCase c = GetParam();
  run_balanced([c] {
    VunoMessageQueue *queue = vuno_message_queue_alloc(1, sizeof(uint32_t));
    uint32_t message = 7;
    // Takes the only slot, so that the put under test finds no room. For the get rows the queue
    // stays empty.
    if (c.full) vuno_message_queue_put(queue, &message, 0);
    // No row expects Ok, so an attempt that never ran, for instance because the interrupt was not
    // taken, fails the comparison.
    VunoStatus status = VunoStatusOk;
    auto attempt = [&] {
      uint32_t *pointer = c.null_message ? nullptr : &message;
      status = c.full ? vuno_message_queue_put(queue, pointer, c.timeout)
                      : vuno_message_queue_get(queue, pointer, c.timeout);
    };
    const uint32_t before = vuno_get_tick();
    if (c.in_interrupt) {
      sim::run_in_interrupt(attempt);
    } else {
      attempt();
    }
    EXPECT_EQ(status, c.expected);
    // A refused call leaves the queue alone; a timed-out one took its time.
    EXPECT_EQ(vuno_message_queue_get_count(queue), c.full ? 1u : 0u);
    // TaskPutFullWait must show exactly 5 ticks. IsrPutWithTimeout passes 10 but must show 0,
    // since it is refused without waiting.
    EXPECT_EQ(vuno_get_tick() - before, c.expected == VunoStatusErrorTimeout ? c.timeout : 0u);
    vuno_message_queue_free(queue);
  });
}

// From a task, a zero timeout yields the resource error and a nonzero one the timeout error; from
// an interrupt a nonzero timeout is itself a parameter error. The null rows use a queue that would
// also refuse for lack of room or data, so they pin that the parameter error wins. Row names
// become test names and must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageQueueErrors,
    ::testing::Values(QueueCase{"TaskPutFullNoWait", false, true, 0, false, VunoStatusErrorResource},
                      QueueCase{"TaskPutFullWait", false, true, 5, false, VunoStatusErrorTimeout},
                      QueueCase{"TaskGetEmptyNoWait", false, false, 0, false, VunoStatusErrorResource},
                      QueueCase{"TaskGetEmptyWait", false, false, 5, false, VunoStatusErrorTimeout},
                      QueueCase{"TaskPutNull", false, true, 0, true, VunoStatusErrorParameter},
                      QueueCase{"TaskGetNull", false, false, 0, true, VunoStatusErrorParameter},
                      QueueCase{"IsrPutFullNoWait", true, true, 0, false, VunoStatusErrorResource},
                      QueueCase{"IsrPutWithTimeout", true, true, 10, false, VunoStatusErrorParameter},
                      QueueCase{"IsrGetEmptyNoWait", true, false, 0, false, VunoStatusErrorResource},
                      QueueCase{"IsrGetWithTimeout", true, false, 10, false, VunoStatusErrorParameter},
                      QueueCase{"IsrPutNull", true, true, 0, true, VunoStatusErrorParameter}),
    [](const ::testing::TestParamInfo<QueueCase> &info) { return std::string(info.param.name); });

TEST(MessageQueue, InAnInterruptPutGetCountAndSpaceWorkButResetIsRefused) {
  run_balanced([] {
    VunoMessageQueue *queue = vuno_message_queue_alloc(3, 8);
    // Each starting value differs from the one expected below, so a handler that did not run
    // cannot pass.
    VunoStatus put = VunoStatusError, reset = VunoStatusOk;
    uint32_t count = 0, space = 0;
    sim::run_in_interrupt([&] {
      // The message size is 8, so the literal's terminator is not part of the message. This is why
      // the result is compared with memcmp and not as a C string.
      put = vuno_message_queue_put(queue, "12345678", 0);
      count = vuno_message_queue_get_count(queue);
      space = vuno_message_queue_get_space(queue);
      reset = vuno_message_queue_reset(queue);
    });
    EXPECT_EQ(put, VunoStatusOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(space, 2u);
    EXPECT_EQ(reset, VunoStatusErrorISR);
    char out[8];
    // Also shows that the refused reset left the message in the queue.
    EXPECT_EQ(vuno_message_queue_get(queue, out, 0), VunoStatusOk);
    EXPECT_EQ(std::memcmp(out, "12345678", 8), 0);
    vuno_message_queue_free(queue);
  });
}

TEST(StreamBuffer, HoldsExactlyItsSize) {
  run_balanced([] {
    VunoStreamBuffer *buffer = vuno_stream_buffer_alloc(16, 1);
    EXPECT_EQ(vuno_stream_buffer_spaces_available(buffer), 16u);
    // Of the 19 bytes offered, the first 16 fit and the return value says so; "XYZ" is not stored.
    EXPECT_EQ(vuno_stream_buffer_send(buffer, "0123456789abcdefXYZ", 19, 0), 16u);
    EXPECT_EQ(vuno_stream_buffer_spaces_available(buffer), 0u);
    EXPECT_EQ(vuno_stream_buffer_bytes_available(buffer), 16u);
    // Zeroed and larger than the buffer, so the 16 received bytes are followed by a terminator for
    // the string comparison.
    char out[20] = {};
    EXPECT_EQ(vuno_stream_buffer_receive(buffer, out, sizeof(out), 0), 16u);
    EXPECT_STREQ(out, "0123456789abcdef");
    // The buffer is now drained, so a wait of 3 ticks ends with no bytes.
    EXPECT_EQ(vuno_stream_buffer_receive(buffer, out, sizeof(out), 3), 0u);
    vuno_stream_buffer_free(buffer);
  });
}

// With trigger level 4, three bytes do not wake an In subscriber and the
// fourth does; the level test itself ignores the trigger.
TEST(StreamBuffer, NotifiesInOnlyOnceTheTriggerLevelIsReached) {
  run_balanced([] {
    notified.clear();
    VunoStreamBuffer *buffer = vuno_stream_buffer_alloc(8, 4);
    VunoEventLoopLink *link = vuno_stream_buffer_event_loop_contract.get_link(buffer);
    subscribe(link);
    EXPECT_EQ(vuno_stream_buffer_send(buffer, "abc", 3, 0), 3u);
    EXPECT_TRUE(notified.empty());
    EXPECT_TRUE(vuno_stream_buffer_event_loop_contract.get_level(buffer, VunoEventLoopEventIn));
    // Brings the content from 3 to 4 bytes, which is the trigger level.
    EXPECT_EQ(vuno_stream_buffer_send(buffer, "d", 1, 0), 1u);
    EXPECT_EQ(notified, (std::vector<std::string>{"in"}));
    // A partial send that writes something and reaches the trigger notifies.
    EXPECT_EQ(vuno_stream_buffer_send(buffer, "efghijkl", 8, 0), 4u);
    EXPECT_EQ(notified, (std::vector<std::string>{"in", "in"}));
    EXPECT_FALSE(vuno_stream_buffer_event_loop_contract.get_level(buffer, VunoEventLoopEventOut));
    // Nothing fits: no notification.
    EXPECT_EQ(vuno_stream_buffer_send(buffer, "m", 1, 0), 0u);
    char out[8];
    // Takes 2 of the 8 bytes and gives the first "out"; the reset drops the other 6 and gives the
    // second.
    EXPECT_EQ(vuno_stream_buffer_receive(buffer, out, 2, 0), 2u);
    EXPECT_EQ(vuno_stream_buffer_reset(buffer), VunoStatusOk);
    EXPECT_EQ(notified, (std::vector<std::string>{"in", "in", "out", "out"}));
    unsubscribe(link);
    vuno_stream_buffer_free(buffer);
  });
}

TEST(StreamBuffer, WorksFromAnInterrupt) {
  run_balanced([] {
    VunoStreamBuffer *buffer = vuno_stream_buffer_alloc(4, 1);
    size_t sent = 0, received = 0;
    char out[4] = {};
    // Unlike a queue, a stream buffer accepts a nonzero timeout here. It stores the 4 bytes that
    // fit and reports 4 of the 5.
    sim::run_in_interrupt([&] { sent = vuno_stream_buffer_send(buffer, "wxyz!", 5, 100); });
    EXPECT_EQ(sent, 4u);
    sim::run_in_interrupt([&] { received = vuno_stream_buffer_receive(buffer, out, 4, 100); });
    EXPECT_EQ(received, 4u);
    EXPECT_EQ(std::memcmp(out, "wxyz", 4), 0);
    vuno_stream_buffer_free(buffer);
  });
}

TEST(StreamBuffer, ResetIsRefusedWhileAReaderWaits) {
  run_balanced([] {
    // The thread's entry is a lambda without captures, as a plain function pointer requires, so it
    // can reach the buffer and the result only through statics.
    static VunoStreamBuffer *buffer = vuno_stream_buffer_alloc(4, 1);
    // Starts at a value a one-byte receive cannot return, so the 0 checked later proves that the
    // reader came back.
    static size_t got = 99;
    VunoThread *reader = vuno_thread_alloc_ex("Reader", 1024, [](void *) -> int32_t {
      char byte;
      got = vuno_stream_buffer_receive(buffer, &byte, 1, 20);
      return 0;
    }, nullptr);
    // The reader must already be blocked in its receive when the reset is tried. Raising its
    // priority before the start lets it run ahead of this task.
    vuno_thread_set_priority(reader, VunoThreadPriorityHigh);
    vuno_thread_start(reader);
    EXPECT_EQ(vuno_stream_buffer_reset(buffer), VunoStatusError);
    // Waits until the reader's 20-tick receive has run out. Only then is there no waiter, so the
    // second reset succeeds and the thread and buffer can be freed.
    vuno_thread_join(reader);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(vuno_stream_buffer_reset(buffer), VunoStatusOk);
    vuno_thread_free(reader);
    vuno_stream_buffer_free(buffer);
  });
}

struct FatalCase {
  const char *name;
  // A plain function pointer, so the table's lambdas cannot capture and each must build what it
  // needs itself.
  void (*misuse)();
  const char *reason;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class QueueFatal : public ::testing::TestWithParam<FatalCase> {};

// Does not use the balance wrapper: a misuse that halts leaves its objects allocated, and the next
// run starts by resetting the heap.
TEST_P(QueueFatal, Stops) {
  const sim::Result result = sim::run_in_task(GetParam().misuse);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, GetParam().reason);
}

// The size overflow row asks for 0x10000 messages of 0x10000 bytes, a product of 2^32 that wraps
// to 0 in 32 bits, so the product alone could not reveal the error.
INSTANTIATE_TEST_SUITE_P(
    Misuse, QueueFatal,
    ::testing::Values(
        FatalCase{"QueueFreedWhileSubscribed",
                  [] {
                    VunoMessageQueue *queue = vuno_message_queue_alloc(1, 4);
                    subscribe(vuno_message_queue_event_loop_contract.get_link(queue));
                    vuno_message_queue_free(queue);
                  },
                  "vuno_check failed"},
        FatalCase{"StreamFreedWhileSubscribed",
                  [] {
                    VunoStreamBuffer *buffer = vuno_stream_buffer_alloc(4, 1);
                    subscribe(vuno_stream_buffer_event_loop_contract.get_link(buffer));
                    vuno_stream_buffer_free(buffer);
                  },
                  "vuno_check failed"},
        FatalCase{"QueueZeroCount", [] { vuno_message_queue_alloc(0, 4); }, "vuno_check failed"},
        FatalCase{"QueueZeroSize", [] { vuno_message_queue_alloc(4, 0); }, "vuno_check failed"},
        FatalCase{"QueueSizeOverflow", [] { vuno_message_queue_alloc(0x10000, 0x10000); }, "vuno_check failed"},
        FatalCase{"QueueAllocInInterrupt", [] { sim::run_in_interrupt([] { vuno_message_queue_alloc(1, 4); }); },
                  "vuno_check failed"},
        FatalCase{"QueueAllocMasked",
                  [] {
                    cm4_disable_irq();
                    vuno_message_queue_alloc(1, 4);
                  },
                  "vuno_check failed"},
        FatalCase{"QueueNull", [] { vuno_message_queue_get_count(nullptr); }, "vuno_check failed"},
        FatalCase{"StreamSizeZero", [] { vuno_stream_buffer_alloc(0, 1); }, "vuno_check failed"},
        FatalCase{"StreamNull", [] { vuno_stream_buffer_send(nullptr, "a", 1, 0); }, "vuno_check failed"},
        FatalCase{"QueueLevelOfNoDirection",
                  [] {
                    VunoMessageQueue *queue = vuno_message_queue_alloc(1, 4);
                    // The edge flag on its own names neither In nor Out, so there is no level to
                    // answer and the run ends with a different reason from the argument checks.
                    vuno_message_queue_event_loop_contract.get_level(queue, VunoEventLoopEventFlagEdge);
                  },
                  "Fatal Error"},
        FatalCase{"NotifyWithoutDirection",
                  [] {
                    // An empty link is enough, because the halt comes from the missing direction
                    // and not from a subscriber.
                    VunoEventLoopLink link{nullptr, nullptr};
                    vuno_event_loop_link_notify(&link, VunoEventLoopEventFlagEdge);
                  },
                  "Fatal Error"},
        FatalCase{"NotifyNullLink", [] { vuno_event_loop_link_notify(nullptr, VunoEventLoopEventIn); },
                  "vuno_assert failed"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
