// Event loop: the edge-case table (level and edge items, drained objects,
// stop together with events, self-unsubscribe, custom events before a
// callback exists, pending calls), interrupts waking the loop, one object
// watched by two loops, the signal callback and the fatal misuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/runtime_test.h"
#include "support/sim_run.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

// What the callbacks did, in the order they ran. It outlives a single test, so a test that
// compares it clears it first, and it is read only after the loop has returned.
std::vector<std::string> trace;

// Puts one space between entries and none at the ends: the entries "a" and "b" give "a b", and a
// trace without entries gives "", which is how a case states that no callback ran.
std::string joined() {
  std::string text;
  for (const std::string &entry : trace) text += (text.empty() ? "" : " ") + entry;
  return text;
}

// The contexts are string literals whose const was cast away to fit the void pointer, so they may
// only be read. Null is acceptable only where the callback never runs, as in the fatal cases
// below.
const char *name_of(void *context) { return static_cast<const char *>(context); }

// Takes one message per call.
void take_one(VunoEventLoopObject *object, void *context) {
  // The zero time-out keeps the loop from blocking here. A call that finds the queue empty is
  // recorded as "a(empty)" rather than dropped, so a needless level callback makes the comparison
  // fail.
  uint32_t message = 0;
  const bool got = vuno_message_queue_get(static_cast<VunoMessageQueue *>(object), &message, 0) == VunoStatusOk;
  trace.push_back(std::string(name_of(context)) + (got ? "" : "(empty)"));
}

// Leaves the messages in the queue. On an edge item that is the point: a second entry could only
// come from a second call for the same puts, whereas a level item would stay ready and be called
// over and over.
void note(VunoEventLoopObject *, void *context) { trace.push_back(name_of(context)); }

// A one-shot timer that stops the loop `ticks` from now and frees itself.
struct StopTimer {
  // Both pointers are kept outside the timer, so the callback can still read the loop after it has
  // freed the timer.
  VunoEventLoop *loop;
  VunoEventLoopTimer *timer;
};
void stop_after(VunoEventLoop *loop, uint32_t ticks) {
  // Static because the callback runs long after this function has returned. There is just one, so
  // a second stop may be set up only once the first has fired, or the first callback would free
  // the wrong timer.
  static StopTimer stopper;
  stopper.loop = loop;
  stopper.timer = vuno_event_loop_timer_alloc(loop, [](void *context) {
    auto *self = static_cast<StopTimer *>(context);
    // The timer goes before the stop so that nothing is left active when the test frees the loop,
    // which would be fatal.
    vuno_event_loop_timer_free(self->timer);
    vuno_event_loop_stop(self->loop);
  }, VunoEventLoopTimerTypeOnce, &stopper);
  vuno_event_loop_timer_start(stopper.timer, ticks);
}

// Puts the values 0 to count - 1 without waiting, so the queue needs that much room beforehand.
// The assertion returns only from this helper: after a refused put the scenario carries on, with
// the failure recorded.
void put(VunoMessageQueue *queue, int count) {
  for (int i = 0; i < count; i++) {
    const uint32_t message = static_cast<uint32_t>(i);
    ASSERT_EQ(vuno_message_queue_put(queue, &message, 0), VunoStatusOk);
  }
}

// File-level because the scenarios are plain function pointers and cannot capture. The fixture
// below fills in all three before each scenario; a scenario that frees a queue itself must set its
// pointer to null.
VunoMessageQueue *queue_a;
VunoMessageQueue *queue_b;
VunoEventLoop *loop;

// The scenario does its own subscribing and runs the loop to its end; the fixture then compares
// the whole trace with `expected`, so an extra callback fails the case just as a missing one does.
struct EdgeCase {
  const char *name;
  void (*scenario)();
  const char *expected;
};
// Lets a failure message show the case by name instead of the raw bytes of its pointers.
void PrintTo(const EdgeCase &c, std::ostream *os) { *os << c.name; }

class EventLoopEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EventLoopEdges, CallbacksRunAsExpected) {
  run_balanced([] {
    trace.clear();
    loop = vuno_event_loop_alloc();
    // Four slots are enough for the largest put in the table, which is three messages.
    queue_a = vuno_message_queue_alloc(4, sizeof(uint32_t));
    queue_b = vuno_message_queue_alloc(4, sizeof(uint32_t));
    GetParam().scenario();
    EXPECT_EQ(joined(), GetParam().expected);
    // Some scenarios leave messages behind or have already dropped their queue, so each queue is
    // handled by its actual state: skipped when null, unsubscribed only when still watched, since
    // unsubscribing an unknown object is fatal. The loop goes last, once no item can be waiting on
    // it.
    for (VunoMessageQueue *queue : {queue_a, queue_b}) {
      if (queue == nullptr) continue;
      if (vuno_event_loop_is_subscribed(loop, queue)) vuno_event_loop_unsubscribe(loop, queue);
      vuno_message_queue_free(queue);
    }
    vuno_event_loop_free(loop);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventLoopEdges,
    ::testing::Values(
        // Served without a new put, again on following wake-ups while
        // messages remain, taking turns with the other ready item.
        EdgeCase{"LevelItemsAlternateWhileReady",
                 [] {
                   // The puts come before the subscriptions, so both items are ready from the
                   // start. With 3 and 2 messages the counts left go a 2, b 1, a 1, b 0, a 0:
                   // after each call the item goes behind the other one, and b drops out when it
                   // is empty.
                   put(queue_a, 3);
                   put(queue_b, 2);
                   vuno_event_loop_subscribe_message_queue(loop, queue_a, VunoEventLoopEventIn, take_one,
                                                           const_cast<char *>("a"));
                   vuno_event_loop_subscribe_message_queue(loop, queue_b, VunoEventLoopEventIn, take_one,
                                                           const_cast<char *>("b"));
                   // Once the queues are empty the loop would wait without end; the timer, 5 ticks
                   // later, lets it return.
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "a b a b a"},
        EdgeCase{"LevelItemDrainedBeforeItIsServedIsNotCalled",
                 [] {
                   vuno_event_loop_subscribe_message_queue(loop, queue_a, VunoEventLoopEventIn, take_one,
                                                           const_cast<char *>("a"));
                   // The put comes after the subscription, so the loop is notified, and the
                   // message is then taken behind its back. The level is tested again when the
                   // item's turn comes, so the stale notification leads to no call and the trace
                   // stays empty.
                   put(queue_a, 1);
                   uint32_t message;
                   EXPECT_EQ(vuno_message_queue_get(queue_a, &message, 0), VunoStatusOk);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 ""},
        EdgeCase{"TwoPutsBeforeTheLoopRunsGiveOneEdgeCallback",
                 [] {
                   // The flag is combined as an integer, hence the cast back to the enum. Both
                   // puts happen before the loop runs and find the item already queued the second
                   // time, so one call covers two messages; a callback on an edge item that must
                   // not miss any has to drain the queue.
                   vuno_event_loop_subscribe_message_queue(
                       loop, queue_a, static_cast<VunoEventLoopEvent>(VunoEventLoopEventIn | VunoEventLoopEventFlagEdge),
                       note, const_cast<char *>("a"));
                   put(queue_a, 2);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "a"},
        EdgeCase{"EdgeItemIsNotCalledForMessagesPresentAtSubscription",
                 [] {
                   // The order matters: an edge is a put made after the subscription, and here
                   // there is none, so the two waiting messages go unannounced. Swapping the two
                   // calls would give the case above.
                   put(queue_a, 2);
                   vuno_event_loop_subscribe_message_queue(
                       loop, queue_a, static_cast<VunoEventLoopEvent>(VunoEventLoopEventIn | VunoEventLoopEventFlagEdge),
                       note, const_cast<char *>("a"));
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 ""},
        // The stop wins; the queued item is served as soon as the loop
        // runs again, without a new notification.
        EdgeCase{"StopTogetherWithEventLeavesTheItemQueued",
                 [] {
                   vuno_event_loop_subscribe_message_queue(loop, queue_a, VunoEventLoopEventIn, take_one,
                                                           const_cast<char *>("a"));
                   put(queue_a, 1);
                   // A stop raised before the run is kept, so the first run returns at once
                   // without calling anything. That run also uses the stop up, otherwise the
                   // second would return early too. The "|" entry separates the two runs in the
                   // trace.
                   vuno_event_loop_stop(loop);
                   vuno_event_loop_run(loop);
                   trace.push_back("|");
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "| a"},
        // The callback unsubscribes and frees its own queue while it still
        // holds messages: its item is released after the callback returns
        // and the freed queue is not asked for its level again.
        EdgeCase{"CallbackThatUnsubscribesAndFreesItsObject",
                 [] {
                   // Two messages, so that the queue would still be ready after the callback if
                   // the loop asked it again.
                   put(queue_a, 2);
                   vuno_event_loop_subscribe_message_queue(
                       loop, queue_a, VunoEventLoopEventIn,
                       [](VunoEventLoopObject *object, void *) {
                         // Free heap is compared around the unsubscribe: if the item were released
                         // right there, the figure would change and the trace would read "item
                         // freed". The loop is still using the item at this point, so it has to
                         // outlive the callback.
                         const size_t before = memmgr_get_free_heap();
                         vuno_event_loop_unsubscribe(loop, object);
                         EXPECT_FALSE(vuno_event_loop_is_subscribed(loop, object));
                         trace.push_back(memmgr_get_free_heap() == before ? "unsubscribed, item kept" : "item freed");
                         vuno_message_queue_free(static_cast<VunoMessageQueue *>(object));
                         // Tells the fixture that there is nothing left to unsubscribe or free.
                         queue_a = nullptr;
                       },
                       nullptr);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "unsubscribed, item kept"},
        EdgeCase{"CustomBitsRaisedBeforeTheCallbackExistArriveOredOnce",
                 [] {
                   // The bits gather until someone can receive them: 1 and 4 are stored as 1 | 4 =
                   // 5 and handed over in a single call. Senders that need one call per event
                   // cannot rely on custom bits.
                   vuno_event_loop_set_custom_event(loop, 1);
                   vuno_event_loop_set_custom_event(loop, 4);
                   vuno_event_loop_set_custom_event_callback(
                       loop, [](uint32_t events, void *) { trace.push_back("custom " + std::to_string(events)); },
                       nullptr);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "custom 5"},
        // The loop took the bits' wake-up while it had no callback: setting
        // the callback later must wake it again for the stored bits.
        EdgeCase{"CustomBitsStoredWhileTheLoopRanWithoutACallbackArriveOnceItIsSet",
                 [] {
                   // Static so that the callback, which cannot capture, can free its own timer. It
                   // is assigned before the timer is started, so it is valid when the callback
                   // runs.
                   static VunoEventLoopTimer *late;
                   vuno_event_loop_set_custom_event(loop, 2);
                   late = vuno_event_loop_timer_alloc(loop, [](void *) {
                     vuno_event_loop_timer_free(late);
                     vuno_event_loop_set_custom_event_callback(
                         loop, [](uint32_t events, void *) { trace.push_back("custom " + std::to_string(events)); },
                         nullptr);
                   }, VunoEventLoopTimerTypeOnce, nullptr);
                   // At tick 2 the loop has long since woken for the bits and found no callback;
                   // the stop at tick 5 leaves time for the second wake-up that setting the
                   // callback must cause.
                   vuno_event_loop_timer_start(late, 2);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "custom 2"},
        EdgeCase{"CustomEventZeroCallsTheCallbackWithZero",
                 [] {
                   vuno_event_loop_set_custom_event_callback(
                       loop, [](uint32_t events, void *) { trace.push_back("custom " + std::to_string(events)); },
                       nullptr);
                   // Zero adds no bits but still wakes the loop, so the callback must be prepared
                   // for an argument with nothing set.
                   vuno_event_loop_set_custom_event(loop, 0);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "custom 0"},
        EdgeCase{"PendingCallsRunInOrderIncludingThosePendedMeanwhile",
                 [] {
                   // "first" and "second" are queued before the loop runs. "first" queues "third"
                   // while it is being served, which lands behind "second", so a callback may pend
                   // another without overtaking those already waiting.
                   vuno_event_loop_pend_callback(loop, [](void *) {
                     trace.push_back("first");
                     vuno_event_loop_pend_callback(loop, [](void *) { trace.push_back("third"); }, nullptr);
                   }, nullptr);
                   vuno_event_loop_pend_callback(loop, [](void *) { trace.push_back("second"); }, nullptr);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                 },
                 "first second third"},
        // A semaphore watched Out is ready while below its maximum.
        EdgeCase{"LevelSemaphoreOutIsCalledUntilFull",
                 [] {
                   static VunoSemaphore *semaphore;
                   // Maximum 2, starting at 0. Each call releases once, so the count goes 0, 1, 2;
                   // at 2 the semaphore is no longer ready for Out and the calls end after two.
                   semaphore = vuno_semaphore_alloc(2, 0);
                   vuno_event_loop_subscribe_semaphore(loop, semaphore, VunoEventLoopEventOut,
                                                       [](VunoEventLoopObject *object, void *) {
                                                         vuno_semaphore_release(static_cast<VunoSemaphore *>(object));
                                                         trace.push_back("give");
                                                       },
                                                       nullptr);
                   stop_after(loop, 5);
                   vuno_event_loop_run(loop);
                   // Cleaned up here because the fixture knows only the two queues. The item must
                   // go before the semaphore it watches.
                   vuno_event_loop_unsubscribe(loop, semaphore);
                   vuno_semaphore_free(semaphore);
                 },
                 "give give"}),
    [](const ::testing::TestParamInfo<EdgeCase> &info) { return std::string(info.param.name); });

TEST(EventLoop, MessagesPutFromAnInterruptAreServedOnTheLoop) {
  run_balanced([] {
    trace.clear();
    loop = vuno_event_loop_alloc();
    static VunoMessageQueue *queue;
    queue = vuno_message_queue_alloc(8, sizeof(uint32_t));
    static int puts_left = 4;
    // The period is in microseconds, so the interrupt comes once per tick. It keeps firing after
    // the fourth put until it is stopped, which is why the handler returns early at zero.
    runtime_test::interrupt_every(1000, [] {
      if (puts_left == 0) return;
      const uint32_t message = static_cast<uint32_t>(puts_left--);
      EXPECT_EQ(vuno_message_queue_put(queue, &message, 0), VunoStatusOk);
    });
    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventIn, [](VunoEventLoopObject *object, void *) {
      uint32_t message = 0;
      EXPECT_EQ(vuno_message_queue_get(static_cast<VunoMessageQueue *>(object), &message, 0), VunoStatusOk);
      // Records value and tick, so "4@1" is message 4 served at tick 1. The values count down from
      // 4 while the ticks count up; a message served late or out of order changes the text.
      trace.push_back(std::to_string(message) + "@" + std::to_string(vuno_get_tick()));
    }, nullptr);
    stop_after(loop, 10);
    vuno_event_loop_run(loop);
    runtime_test::interrupt_stop();
    EXPECT_EQ(joined(), "4@1 3@2 2@3 1@4");
    vuno_event_loop_unsubscribe(loop, queue);
    vuno_message_queue_free(queue);
    vuno_event_loop_free(loop);
  });
}

// A put from an interrupt to a queue that a loop watches still wakes a task
// blocked on the queue's other end at once, not at its time-out; and a put
// to the full queue is refused and leaves it as it was.
TEST(EventLoop, APutFromAnInterruptToAWatchedQueueWakesItsWaiterAtOnce) {
  run_balanced([] {
    loop = vuno_event_loop_alloc();
    static VunoMessageQueue *queue;
    // One slot, so a single message fills it and the next put has to be refused.
    queue = vuno_message_queue_alloc(1, sizeof(uint32_t));
    // The loop is subscribed but never run in this test. It is there only so that the put has both
    // a watching loop and a blocked task to notify.
    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventIn, note, const_cast<char *>("loop"));
    static uint32_t got, woken_at;
    static VunoStatus second_put;
    got = woken_at = 0;
    // Starts as success, so the check at the end passes only if the refused put really took place.
    second_put = VunoStatusOk;
    runtime_test::Worker taker("Taker", [] {
      uint32_t message = 0;
      // The waiter would give up after 50 ticks. The first interrupt comes at tick 1, so a waking
      // tick of 1 shows that the put itself woke the task.
      EXPECT_EQ(vuno_message_queue_get(queue, &message, 50), VunoStatusOk);
      got = message;
      woken_at = vuno_get_tick();
    });
    taker.start();  // the higher priority: it waits on the empty queue first
    static int interrupts;
    interrupts = 0;
    runtime_test::interrupt_every(1000, [] {
      const uint32_t message = 7;
      if (++interrupts == 1) {
        EXPECT_EQ(vuno_message_queue_put(queue, &message, 0), VunoStatusOk);
      } else if (interrupts == 2) {
        EXPECT_EQ(vuno_message_queue_put(queue, &message, 0), VunoStatusOk);
        second_put = vuno_message_queue_put(queue, &message, 0);  // full now
      }
    });
    taker.join();
    // Time for the second interrupt, which fills the slot again now that the taker is gone and
    // then tries one put too many. Later interrupts do nothing.
    vuno_delay_tick(5);
    runtime_test::interrupt_stop();
    EXPECT_EQ(got, 7u);
    EXPECT_EQ(woken_at, 1u);
    EXPECT_EQ(second_put, VunoStatusErrorResource);
    EXPECT_EQ(vuno_message_queue_get_count(queue), 1u);
    // One message is still in the queue, so the loop has an item waiting; freeing the loop without
    // this call would be fatal.
    vuno_event_loop_unsubscribe(loop, queue);
    vuno_message_queue_free(queue);
    vuno_event_loop_free(loop);
  });
}

// The queue's In side on the test's loop, its Out side on a worker's.
TEST(EventLoop, OneQueueInOnOneLoopAndOutOnAnother) {
  run_balanced([] {
    trace.clear();
    loop = vuno_event_loop_alloc();
    static VunoMessageQueue *queue;
    queue = vuno_message_queue_alloc(1, sizeof(uint32_t));
    static VunoEventLoop *writer_loop;
    runtime_test::Worker writer("Writer", [] {
      // The worker makes its own loop, since a loop can be run only on the thread that allocated
      // it.
      writer_loop = vuno_event_loop_alloc();
      static int left = 3;
      // Out is ready while the queue has room. With one slot, each put makes it not ready until
      // the test's loop has taken the message, so the two loops have to hand over three times,
      // with the values 3, 2 and 1.
      vuno_event_loop_subscribe_message_queue(writer_loop, queue, VunoEventLoopEventOut,
                                              [](VunoEventLoopObject *object, void *) {
                                                const uint32_t message = static_cast<uint32_t>(left--);
                                                vuno_message_queue_put(static_cast<VunoMessageQueue *>(object), &message, 0);
                                                if (left > 0) return;
                                                // After the third put the writer leaves: it drops
                                                // the subscription first, so its loop has no item
                                                // left when it is freed, and then stops the loop.
                                                vuno_event_loop_unsubscribe(writer_loop, object);
                                                vuno_event_loop_stop(writer_loop);
                                              },
                                              nullptr);
      vuno_event_loop_run(writer_loop);
      vuno_event_loop_free(writer_loop);
    }, VunoThreadPriorityNormal);
    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventIn, take_one, const_cast<char *>("got"));
    writer.start();
    stop_after(loop, 20);
    vuno_event_loop_run(loop);
    // The writer must be finished with the queue before the queue is freed below.
    writer.join();
    EXPECT_EQ(joined(), "got got got");
    vuno_event_loop_unsubscribe(loop, queue);
    vuno_message_queue_free(queue);
    vuno_event_loop_free(loop);
  });
}

TEST(EventLoop, ExitSignalStopsTheLoopThatInstalledTheCallback) {
  run_balanced([] {
    // Each flag starts as the opposite of what is expected, so a service thread that ends early
    // fails the checks instead of passing them.
    static bool other_signal = true, exit_signal = false, removed = false;
    runtime_test::Worker service("Service", [] {
      VunoThread *self = vuno_thread_get_current();
      VunoEventLoop *own = vuno_event_loop_alloc();
      VunoThreadSignalCallback callback = vuno_thread_get_signal_callback(self);
      // Allocating the loop installed this callback on the allocating thread; the test calls it
      // directly, with the loop as its context, instead of sending a signal.
      ASSERT_EQ(callback, vuno_event_loop_signal_callback);
      // A signal other than exit is reported as not handled and must not stop the loop.
      other_signal = callback(1, nullptr, own);
      exit_signal = callback(VunoSignalExit, nullptr, own);
      vuno_event_loop_run(own);  // returns at once: the stop is raised
      vuno_event_loop_free(own);
      // Freeing the loop must take the callback away again, since its context would otherwise
      // point at a freed loop.
      removed = vuno_thread_get_signal_callback(self) == nullptr;
    });
    service.start();
    service.join();
    EXPECT_FALSE(other_signal);
    EXPECT_TRUE(exit_signal);
    EXPECT_TRUE(removed);
  });
}

TEST(EventLoop, FreeLogsTheBitsLeftUnprocessed) {
  run_balanced([] {
    // Set to debug so that the message is not filtered out before the capture sees it.
    vuno_log_set_level(VunoLogLevelDebug);
    LogCapture log;
    log.attach();
    loop = vuno_event_loop_alloc();
    // The loop never runs, so the event stays pending. Unlike a waiting item this is not fatal at
    // free, only logged; the 0x10 in the text is the loop's own Custom bit, not the value 1 passed
    // here.
    vuno_event_loop_set_custom_event(loop, 1);
    vuno_event_loop_free(loop);  // the Custom bit was never served
    log.detach();
    EXPECT_NE(log.text().find("[VunoEventLoop] \x1b[0mSome events were not processed: 0x10"), std::string::npos)
        << log.text();
  });
}

// The misuse is expected not to come back from its last call, so the cases free nothing. `reason`
// is the text the stop has to give, which tells a failed check from other fatal stops.
struct FatalCase {
  const char *name;
  void (*misuse)();
  const char *reason;
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class EventLoopFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(EventLoopFatal, Stops) { expect_fatal(GetParam().misuse, GetParam().reason); }

const VunoEventLoopEvent kBoth = static_cast<VunoEventLoopEvent>(VunoEventLoopEventIn | VunoEventLoopEventOut);

INSTANTIATE_TEST_SUITE_P(
    Misuse, EventLoopFatal,
    ::testing::Values(
        FatalCase{"RunNullLoop", [] { vuno_event_loop_run(nullptr); }, "vuno_check failed"},
        FatalCase{"StopNullLoop", [] { vuno_event_loop_stop(nullptr); }, "vuno_check failed"},
        FatalCase{"RunFromAnotherThread",
                  [] {
                    loop = vuno_event_loop_alloc();
                    runtime_test::Worker other("Other", [] { vuno_event_loop_run(loop); });
                    other.start();
                    other.join();
                  },
                  "vuno_check failed"},
        FatalCase{"FreeFromItsOwnCallback",
                  [] {
                    // The pended call runs inside vuno_event_loop_run, so the loop is freed while
                    // it is still running.
                    loop = vuno_event_loop_alloc();
                    vuno_event_loop_pend_callback(loop, [](void *) { vuno_event_loop_free(loop); }, nullptr);
                    vuno_event_loop_run(loop);
                  },
                  "vuno_check failed"},
        FatalCase{"FreeWithAnActiveTimer",
                  [] {
                    loop = vuno_event_loop_alloc();
                    // 100 ticks never pass before the free, so the timer is still active at that
                    // point.
                    vuno_event_loop_timer_start(
                        vuno_event_loop_timer_alloc(loop, [](void *) {}, VunoEventLoopTimerTypeOnce, nullptr), 100);
                    vuno_event_loop_free(loop);
                  },
                  "vuno_check failed"},
        FatalCase{"FreeWithAWaitingItem",
                  [] {
                    loop = vuno_event_loop_alloc();
                    VunoMessageQueue *queue = vuno_message_queue_alloc(1, 4);
                    // The message is there before the subscription, so a level item is waiting at
                    // once, even though the loop never ran.
                    put(queue, 1);
                    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventIn, note, nullptr);
                    vuno_event_loop_free(loop);
                  },
                  "vuno_check failed"},
        FatalCase{"SubscribeTwiceToOneLoop",
                  [] {
                    loop = vuno_event_loop_alloc();
                    VunoMessageQueue *queue = vuno_message_queue_alloc(1, 4);
                    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventIn, note, nullptr);
                    // The other direction does not help: an object can have only one subscription
                    // per loop.
                    vuno_event_loop_subscribe_message_queue(loop, queue, VunoEventLoopEventOut, note, nullptr);
                  },
                  "vuno_check failed"},
        FatalCase{"SubscribeADirectionAnotherLoopHolds",
                  [] {
                    VunoEventLoop *first = vuno_event_loop_alloc();
                    VunoEventLoop *second = vuno_event_loop_alloc();
                    VunoMessageQueue *queue = vuno_message_queue_alloc(1, 4);
                    vuno_event_loop_subscribe_message_queue(first, queue, VunoEventLoopEventIn, note, nullptr);
                    // Two loops may share a queue only with one on In and the other on Out, as in
                    // the two-loop test above; here both want In.
                    vuno_event_loop_subscribe_message_queue(second, queue, VunoEventLoopEventIn, note, nullptr);
                  },
                  "vuno_check failed"},
        FatalCase{"SubscribeNullCallback",
                  [] {
                    loop = vuno_event_loop_alloc();
                    vuno_event_loop_subscribe_message_queue(loop, vuno_message_queue_alloc(1, 4), VunoEventLoopEventIn,
                                                            nullptr, nullptr);
                  },
                  "vuno_check failed"},
        FatalCase{"SubscribeWithoutDirection",
                  [] {
                    loop = vuno_event_loop_alloc();
                    // The edge flag alone names neither In nor Out. This and the next case end
                    // with a different text from the failed checks around them.
                    vuno_event_loop_subscribe_message_queue(loop, vuno_message_queue_alloc(1, 4),
                                                            VunoEventLoopEventFlagEdge, note, nullptr);
                  },
                  "Fatal Error"},
        FatalCase{"SubscribeBothDirections",
                  [] {
                    loop = vuno_event_loop_alloc();
                    vuno_event_loop_subscribe_message_queue(loop, vuno_message_queue_alloc(1, 4), kBoth, note, nullptr);
                  },
                  "Fatal Error"},
        FatalCase{"UnsubscribeAnObjectNotSubscribed",
                  [] {
                    loop = vuno_event_loop_alloc();
                    // A fresh queue that no loop has seen; code that is unsure has to ask
                    // vuno_event_loop_is_subscribed first, as the fixture does.
                    vuno_event_loop_unsubscribe(loop, vuno_message_queue_alloc(1, 4));
                  },
                  "vuno_check failed"},
        FatalCase{"PendNullCallback",
                  [] { vuno_event_loop_pend_callback(vuno_event_loop_alloc(), nullptr, nullptr); },
                  "vuno_check failed"},
        FatalCase{"NullCustomCallback",
                  [] { vuno_event_loop_set_custom_event_callback(vuno_event_loop_alloc(), nullptr, nullptr); },
                  "vuno_check failed"},
        FatalCase{"SignalWithoutContext", [] { vuno_event_loop_signal_callback(VunoSignalExit, nullptr, nullptr); },
                  "vuno_assert failed"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
