// Threads: the lifecycle with the thread each state callback runs on,
// application ids, flags, stdout pieces, stdin, join, the scrub queue's
// back-pressure, and the fatal misuses.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "support/fake_hal.h"
#include "support/log_capture.h"
#include "support/sim_run.h"
#include "task.h"
#include "thread_internal.h"
#include "vuno/hal_calls.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

namespace {

// `before` runs in the boot context, ahead of the first heap reading, so whatever it allocates and
// the body frees would upset the balance.
void run_balanced(const std::function<void()> &body, const std::function<void()> &before = {}) {
  const sim::Result result = sim::run_in_task(
      [&] {
        const size_t start = memmgr_get_free_heap();
        body();
        EXPECT_EQ(memmgr_get_free_heap(), start);
      },
      before);
  // A crash skips the second heap reading, so this is the check that reports it.
  EXPECT_FALSE(result.halted) << result.reason;
}

// The run is cut off at the crash, so the heap is not compared and the bodies need not free
// anything.
void expect_fatal(const std::function<void()> &body, const char *reason) {
  const sim::Result result = sim::run_in_task(body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, reason);
}

// A thread running a std::function.
VunoThread *spawn(const char *name, std::function<int32_t()> *body, VunoThreadPriority priority = VunoThreadPriorityHigh) {
  // Only the pointer to `body` is handed over, so the function object must outlive the thread's
  // last run. The thread is returned not yet started, which leaves callers room to set callbacks
  // or an application id.
  VunoThread *thread = vuno_thread_alloc_ex(name, 2048, [](void *context) -> int32_t {
    return (*static_cast<std::function<int32_t()> *>(context))();
  }, body);
  vuno_thread_set_priority(thread, priority);
  return thread;
}

// A null handle asks the kernel for the calling task's name, so it also works in plain tasks such
// as "Test" and "Init".
std::string current_name() { return pcTaskGetName(nullptr); }

TEST(Thread, StateCallbacksRunOnTheThreadThatMakesTheChange) {
  static std::vector<std::string> seen;
  run_balanced([] {
    // `seen` is static so that the lambdas without captures can reach it, and it therefore keeps
    // its entries between runs.
    seen.clear();
    std::function<int32_t()> body = [] {
      seen.push_back("body on " + current_name());
      return 5;
    };
    VunoThread *thread = spawn("Worker", &body);
    vuno_thread_set_state_callback(thread, [](VunoThread *, VunoThreadState state, void *context) {
      seen.push_back(std::string(static_cast<const char *>(context)) + std::to_string(state) + " on " + current_name());
    }, const_cast<char *>("state "));
    // Installing the callback reports nothing by itself; the first entry comes from the start.
    EXPECT_EQ(vuno_thread_get_state(thread), VunoThreadStateStopped);
    vuno_thread_start(thread);
    EXPECT_TRUE(vuno_thread_join(thread));
    EXPECT_EQ(vuno_thread_get_state(thread), VunoThreadStateStopped);
    // The entries follow one life of the thread: the starter makes the first change, the thread
    // itself makes those around its body, and "Init" makes the last one when it scrubs. Join
    // returns only after that last change.
    EXPECT_EQ(seen, (std::vector<std::string>{"state 2 on Test", "state 3 on Worker", "body on Worker",
                                              "state 1 on Worker", "state 0 on Init"}));
    // A stopped thread may start again on the same stack.
    seen.clear();
    vuno_thread_start(thread);
    vuno_thread_join(thread);
    // Callback and body stay installed after a stop, so the second life gives the same five
    // entries.
    EXPECT_EQ(seen.size(), 5u);
    vuno_thread_free(thread);
  });
}

TEST(Thread, IdIsTheRecordAndCurrentIsNullForPlainTasks) {
  run_balanced([] {
    // A plain task has no thread record, so there is no current thread, yet it still has an id,
    // its kernel task handle.
    EXPECT_EQ(vuno_thread_get_current(), nullptr);
    EXPECT_NE(vuno_thread_get_current_id(), nullptr);
    static VunoThread *inside = nullptr;
    static VunoThreadId inside_id = nullptr;
    std::function<int32_t()> body = [] {
      inside = vuno_thread_get_current();
      inside_id = vuno_thread_get_current_id();
      return 0;
    };
    VunoThread *thread = spawn("Worker", &body);
    vuno_thread_start(thread);
    vuno_thread_join(thread);
    EXPECT_EQ(inside, thread);
    EXPECT_EQ(inside_id, static_cast<VunoThreadId>(thread));
    EXPECT_EQ(vuno_thread_get_id(thread), static_cast<VunoThreadId>(thread));
    vuno_thread_free(thread);
  });
}

// A thread's change of its own priority takes effect at once: lowered
// below a ready thread, it lets that one run before the call returns.
TEST(Thread, ItsOwnPriorityChangesAtOnce) {
  run_balanced([] {
    static bool other_ran;
    static bool ran_before_lowering, ran_after_lowering;
    static VunoThreadPriority before, lowered, restored;
    other_ran = false;
    std::function<int32_t()> other_body = [] {
      other_ran = true;
      return 0;
    };
    // Other runs at Normal, below the worker's High, so starting it does not preempt the worker
    // and the first reading is still false. Lowering the worker to Low puts Other on top, and it
    // has run by the time the call returns.
    std::function<int32_t()> body = [&other_body] {
      before = vuno_thread_get_current_priority();
      VunoThread *other = spawn("Other", &other_body, VunoThreadPriorityNormal);
      vuno_thread_start(other);
      ran_before_lowering = other_ran;
      vuno_thread_set_current_priority(VunoThreadPriorityLow);
      ran_after_lowering = other_ran;
      lowered = vuno_thread_get_current_priority();
      // The priority goes back to the saved value before the join, so `restored` shows that
      // raising works too.
      vuno_thread_set_current_priority(before);
      restored = vuno_thread_get_current_priority();
      vuno_thread_join(other);
      vuno_thread_free(other);
      return 0;
    };
    VunoThread *thread = spawn("Worker", &body, VunoThreadPriorityHigh);
    vuno_thread_start(thread);
    vuno_thread_join(thread);
    vuno_thread_free(thread);
    EXPECT_EQ(before, VunoThreadPriorityHigh);
    EXPECT_FALSE(ran_before_lowering);
    EXPECT_TRUE(ran_after_lowering);
    EXPECT_EQ(lowered, VunoThreadPriorityLow);
    EXPECT_EQ(restored, VunoThreadPriorityHigh);
  });
}

TEST(Thread, ApplicationIds) {
  static VunoThread *early = nullptr;
  // Measured around the creation in the boot context and used in the final heap check of the body.
  static size_t early_cost = 0;
  static std::string early_id, child_id, plain_child_id, interrupt_id;
  // The early thread is made before the body's heap baseline: the body ends
  // with its cost given back on top.
  const sim::Result result = sim::run_in_task(
      [] {
        const size_t start = memmgr_get_free_heap();
        // Created before the scheduler: "driver".
        vuno_thread_join(early);
        vuno_thread_free(early);
        EXPECT_EQ(early_id, "driver");
        // Created by a plain task: "unknown"; by a thread: its id.
        std::function<int32_t()> child_body = [] {
          // The id is read by the child itself, after it was created by Parent, so it shows what
          // was inherited at creation.
          child_id = vuno_thread_get_appid(vuno_thread_get_current_id());
          return 0;
        };
        std::function<int32_t()> parent_body = [&child_body] {
          VunoThread *child = spawn("Child", &child_body);
          vuno_thread_start(child);
          vuno_thread_join(child);
          vuno_thread_free(child);
          return 0;
        };
        VunoThread *parent = spawn("Parent", &parent_body);
        // Replaces the "unknown" that Parent got from the plain test task. It is set before the
        // start and so before Child is created.
        vuno_thread_set_appid(parent, "wifi");
        vuno_thread_start(parent);
        vuno_thread_join(parent);
        vuno_thread_free(parent);
        EXPECT_EQ(child_id, "wifi");
        std::function<int32_t()> plain_body = [] {
          plain_child_id = vuno_thread_get_appid(vuno_thread_get_current_id());
          return 0;
        };
        VunoThread *plain = spawn("Plain", &plain_body);
        vuno_thread_start(plain);
        vuno_thread_join(plain);
        vuno_thread_free(plain);
        EXPECT_EQ(plain_child_id, "unknown");
        // No thread, a plain task and a handler all read as "system", although a thread created by
        // that same plain task reads "unknown".
        EXPECT_STREQ(vuno_thread_get_appid(nullptr), "system");
        EXPECT_STREQ(vuno_thread_get_appid(vuno_thread_get_current_id()), "system");
        sim::run_in_interrupt([] { interrupt_id = vuno_thread_get_appid(vuno_thread_get_current_id()); });
        EXPECT_EQ(interrupt_id, "system");
        // The body frees one thread more than it creates. If 100,000 bytes were free at `start`
        // and the early thread had cost 3,000, the figure here must be 103,000.
        EXPECT_EQ(memmgr_get_free_heap(), start + early_cost);
      },
      [] {
        // Static because the thread first runs once the scheduler is up, when this boot lambda has
        // long returned.
        static std::function<int32_t()> body = [] {
          early_id = vuno_thread_get_appid(vuno_thread_get_current_id());
          return 0;
        };
        const size_t before = memmgr_get_free_heap();
        early = spawn("Early", &body);
        early_cost = before - memmgr_get_free_heap();
        vuno_thread_start(early);
      });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(ThreadFlags, WaitAllReturnsOnceEveryBitArrivedAndClearsThem) {
  run_balanced([] {
    // Static so that the body, which captures nothing, can hand its id and results back to the
    // test.
    static VunoThreadId waiter_id = nullptr;
    static uint32_t result = 0, after = 0;
    std::function<int32_t()> body = [] {
      waiter_id = vuno_thread_get_current_id();
      // 0x6 is bits 1 and 2. The test sets bit 1 from a task and bit 2 from an interrupt, so the
      // wait is met only by the second set.
      result = vuno_thread_flags_wait(0x6, VunoFlagWaitAll, VunoWaitForever);
      // With time-out 0 this second look finds neither bit, which shows that the satisfied
      // wait-all took both.
      after = vuno_thread_flags_wait(0x6, VunoFlagWaitAny, 0);
      return 0;
    };
    VunoThread *waiter = spawn("Waiter", &body);
    vuno_thread_start(waiter);
    // The waiter runs ahead of the test task, so it has stored its id and blocked before the start
    // returns; otherwise this id would still be null.
    EXPECT_EQ(vuno_thread_flags_set(waiter_id, 0x2), 0x2u);
    // One of the two bits: the waiter is still blocked in its wait (its
    // thread state reads Running either way; the kernel's tells).
    EXPECT_EQ(eTaskGetState(static_cast<TaskHandle_t>(waiter_id)), eBlocked);
    EXPECT_EQ(result, 0u);
    uint32_t from_interrupt = 0;
    sim::run_in_interrupt([&] { from_interrupt = vuno_thread_flags_set(waiter_id, 0x4); });
    vuno_thread_join(waiter);
    // Only the bit just set is checked, as the returned word may carry others as well.
    EXPECT_EQ(from_interrupt & 0x4u, 0x4u);
    EXPECT_EQ(result, 0x6u);
    EXPECT_EQ(after, VunoFlagErrorResource);
    vuno_thread_free(waiter);
  });
}

// An unsatisfied wait (wait-all with some bits, or time-out 0) keeps the
// bits that did arrive.
TEST(ThreadFlags, UnsatisfiedWaitsKeepTheBitsThatArrived) {
  run_balanced([] {
    VunoThreadId self = vuno_thread_get_current_id();
    vuno_thread_flags_set(self, 0x1);
    // Bit 0 is there but bit 1 is not. With no time to wait that is ErrorResource, and with 5
    // ticks it is ErrorTimeout.
    EXPECT_EQ(vuno_thread_flags_wait(0x3, VunoFlagWaitAll, 0), VunoFlagErrorResource);
    const uint32_t before = vuno_get_tick();
    EXPECT_EQ(vuno_thread_flags_wait(0x3, VunoFlagWaitAll, 5), VunoFlagErrorTimeout);
    EXPECT_EQ(vuno_get_tick() - before, 5u);
    // NoClear reads bit 0 and leaves it, the next wait takes it, and the last one finds nothing.
    // Had either failed wait above consumed the bit, this call would fail.
    EXPECT_EQ(vuno_thread_flags_wait(0x1, VunoFlagWaitAny | VunoFlagNoClear, 0), 0x1u);
    EXPECT_EQ(vuno_thread_flags_wait(0x1, VunoFlagWaitAny, 0), 0x1u);
    EXPECT_EQ(vuno_thread_flags_wait(0x1, VunoFlagWaitAny, 0), VunoFlagErrorResource);
  });
}

TEST(ThreadFlags, ErrorWords) {
  run_balanced([] {
    EXPECT_EQ(vuno_thread_flags_set(nullptr, 1), VunoFlagErrorParameter);
    EXPECT_EQ(vuno_thread_flags_set(vuno_thread_get_current_id(), 0x80000000u), VunoFlagErrorParameter);
    // Bit 31 spoils the whole mask, even next to the valid bit 0.
    EXPECT_EQ(vuno_thread_flags_wait(0x80000001u, VunoFlagWaitAny, 0), VunoFlagErrorParameter);
    uint32_t in_interrupt = 0;
    sim::run_in_interrupt([&] { in_interrupt = vuno_thread_flags_wait(1, VunoFlagWaitAny, 0); });
    // Waiting for thread flags in a handler returns an error word, whereas the same mistake with
    // an event flag is fatal.
    EXPECT_EQ(in_interrupt, VunoFlagErrorISR);
  });
}

// Runs `body` on a VunoThread (stdout needs one) and waits for it.
void on_thread(std::function<int32_t()> body) {
  VunoThread *thread = spawn("Out", &body);
  vuno_thread_start(thread);
  vuno_thread_join(thread);
  vuno_thread_free(thread);
}

// Stores each call of the output callback as its own entry, so a test can tell one write of
// "abc\n" from several smaller ones.
struct Pieces {
  std::vector<std::string> list;
  static void write(const char *data, size_t size, void *context) {
    // Copies by length, since the data comes with a size and need not end in a zero byte.
    static_cast<Pieces *>(context)->list.emplace_back(data, size);
  }
};

TEST(ThreadStdout, ALineEndingChunkGoesOutWithThePendingBytesInOnePiece) {
  run_balanced([] {
    static Pieces pieces;
    on_thread([] {
      vuno_thread_set_stdout_callback(Pieces::write, &pieces);
      // Without a line end the bytes stay in the thread's buffer and the callback is not called.
      vuno_thread_stdout_write("a", 1);
      vuno_thread_stdout_write("b", 1);
      EXPECT_TRUE(pieces.list.empty());
      // The return value counts the bytes of this call, 2, and not the 4 that go out together with
      // the pending "ab".
      EXPECT_EQ(vuno_thread_stdout_write("c\n", 2), 2u);
      EXPECT_EQ(pieces.list, (std::vector<std::string>{"abc\n"}));
      // The chunk is split after its line end: "x\n" goes out at once and "y" stays pending until
      // the flush.
      vuno_thread_stdout_write("x\ny", 3);
      EXPECT_EQ(pieces.list, (std::vector<std::string>{"abc\n", "x\n"}));
      EXPECT_EQ(vuno_thread_stdout_flush(), 0);
      EXPECT_EQ(pieces.list, (std::vector<std::string>{"abc\n", "x\n", "y"}));
      // Two complete lines in one chunk go out as one piece, not one piece per line.
      vuno_thread_stdout_write("1\n2\n", 4);
      EXPECT_EQ(pieces.list.back(), "1\n2\n");
      // A null pointer is accepted when the size is 0 and counts as nothing written.
      EXPECT_EQ(vuno_thread_stdout_write(nullptr, 0), 0u);
      return 0;
    });
  });
}

TEST(ThreadStdout, GoesToTheLogWithoutACallbackAndFlushesOnSwitchAndAtExit) {
  LogCapture log;
  run_balanced([&] {
    log.attach();
    static Pieces pieces;
    on_thread([] {
      vuno_thread_stdout_write("to log", 6);
      vuno_thread_set_stdout_callback(Pieces::write, &pieces);  // flushes "to log" to the log
      vuno_thread_stdout_write("pending", 7);                  // flushed when the thread ends
      return 0;
    });
    EXPECT_EQ(pieces.list, (std::vector<std::string>{"pending"}));
    log.detach();
  });
  // The exact match also shows that "pending", written after the switch, did not reach the log.
  EXPECT_EQ(log.text(), "to log");
}

TEST(ThreadStdin, ReadsThroughTheCallback) {
  run_balanced([] {
    on_thread([] {
      // Zero-filled and longer than the five bytes read, because the callback adds no terminator
      // and the text is compared as a string.
      char buffer[8] = {};
      // Without a callback a read returns 0 bytes and does not crash.
      EXPECT_EQ(vuno_thread_stdin_read(buffer, sizeof(buffer), 0), 0u);
      vuno_thread_set_stdin_callback(
          [](char *out, size_t size, uint32_t timeout, void *) -> size_t {
            // The time-out arrives at the callback just as the reader gave it.
            EXPECT_EQ(timeout, 7u);
            std::memcpy(out, "typed", size < 5 ? size : 5);
            return size < 5 ? size : 5;
          },
          nullptr);
      EXPECT_EQ(vuno_thread_stdin_read(buffer, sizeof(buffer), 7), 5u);
      EXPECT_STREQ(buffer, "typed");
      return 0;
    });
  });
}

// "Init" runs below the test task: finished threads pile up in the scrub
// queue, and past its 8 entries they wait in Stopping until "Init" drains it.
TEST(ThreadScrub, BackPressurePastEightFinishedThreads) {
  run_balanced([] {
    std::function<int32_t()> body = [] { return 0; };
    std::vector<VunoThread *> threads;
    // Each thread finishes before its start returns, and "Init" gets no time as long as the test
    // task does not block. Of the ten, eight are queued and two wait for a free entry, all in
    // Stopping.
    for (int i = 0; i < 10; i++) {
      threads.push_back(spawn("Quick", &body));
      vuno_thread_start(threads.back());
    }
    for (VunoThread *thread : threads) EXPECT_EQ(vuno_thread_get_state(thread), VunoThreadStateStopping);
    EXPECT_EQ(vuno_message_queue_get_count(vuno_thread_debug_scrub_queue()), 8u);
    for (VunoThread *thread : threads) {
      // The first join blocks the test task and so lets "Init" run. As it empties the queue, the
      // two waiting threads can put themselves in.
      vuno_thread_join(thread);
      vuno_thread_free(thread);
    }
    EXPECT_EQ(vuno_message_queue_get_count(vuno_thread_debug_scrub_queue()), 0u);
  });
}

// The Stopped callback is the last thing the scrubber does with a thread,
// so it may free it there.
TEST(ThreadScrub, TheStoppedCallbackMayFreeTheThread) {
  run_balanced([] {
    std::function<int32_t()> body = [] { return 0; };
    VunoThread *thread = spawn("Freed", &body);
    static int freed = 0;
    vuno_thread_set_state_callback(thread, [](VunoThread *self, VunoThreadState state, void *) {
      // The callback also fires for the earlier states, where the thread is still in use and
      // freeing it would be fatal.
      if (state != VunoThreadStateStopped) return;
      vuno_thread_free(self);
      freed++;
    }, nullptr);
    vuno_thread_start(thread);
    // A delay takes the place of a join, as the record may no longer be touched once the callback
    // has freed it. Blocking here lets "Init" do its work.
    vuno_delay_tick(5);
    EXPECT_EQ(freed, 1);
  });
}

TEST(ThreadTerminate, EndsAThreadWhereverItIs) {
  // Blocked for good in a wait, suspended, started but not yet run, and
  // already returned: each ends, join returns and everything is freed.
  enum class Where { Blocked, Suspended, NotYetRun, Returned };
  for (Where where : {Where::Blocked, Where::Suspended, Where::NotYetRun, Where::Returned}) {
    SCOPED_TRACE(static_cast<int>(where));
    run_balanced([where] {
      static bool body_finished;
      // The static outlives each run, so every round has to set it back.
      body_finished = false;
      std::function<int32_t()> body = [where] {
        // Nobody sets this flag and nobody resumes the suspended thread below, so in both cases
        // the body can only end through the terminate.
        if (where == Where::Blocked) vuno_thread_flags_wait(1, VunoFlagWaitAny, VunoWaitForever);
        if (where == Where::Suspended) vTaskSuspend(nullptr);
        body_finished = true;
        return 0;
      };
      // At the lowest priority the thread gets no processor time before the terminate, because the
      // test task does not block in between.
      const VunoThreadPriority priority =
          where == Where::NotYetRun ? VunoThreadPriorityLowest : VunoThreadPriorityHigh;
      VunoThread *thread = spawn("Victim", &body, priority);
      vuno_thread_start(thread);
      // The body has returned by now; the delay lets "Init" scrub the thread, so the terminate
      // meets one that has already stopped.
      if (where == Where::Returned) vuno_delay_tick(2);
      vuno_thread_terminate(thread);
      EXPECT_TRUE(vuno_thread_join(thread));
      EXPECT_EQ(vuno_thread_get_state(thread), VunoThreadStateStopped);
      // Only the thread that returned by itself may have set this. A true in another round would
      // mean that the terminate let the body carry on past its wait.
      EXPECT_EQ(body_finished, where == Where::Returned);
      vuno_thread_free(thread);
    });
  }
}

// A traced thread ended from outside leaves the heap accounting as its
// body wrapper would have: the record can be started again (registering it
// a second time is fatal) and the accounting gives its memory back.
TEST(ThreadTerminate, UnregistersAHeapTracedThread) {
  fake_hal::set_heap_track_mode(VunoHalMemoryHeapTrackModeAll);
  run_balanced([] {
    static int runs;
    runs = 0;
    std::function<int32_t()> body = [] {
      runs++;
      vuno_thread_flags_wait(1, VunoFlagWaitAny, VunoWaitForever);
      return 0;
    };
    VunoThread *thread = spawn("Traced", &body);
    // The second round starts the same record again, which would crash if the first terminate had
    // left it registered.
    for (int round = 0; round < 2; round++) {
      vuno_thread_start(thread);
      // The accounting answers -1, the largest size_t, for a thread it does not know. Any other
      // figure means the thread is registered.
      EXPECT_NE(memmgr_heap_get_thread_memory(thread), static_cast<size_t>(-1));
      vuno_thread_terminate(thread);
      // Checked before the join, so the thread must have left the accounting by the time the
      // terminate returns.
      EXPECT_EQ(memmgr_heap_get_thread_memory(thread), static_cast<size_t>(-1));
      vuno_thread_join(thread);
    }
    EXPECT_EQ(runs, 2);
    vuno_thread_free(thread);
  });
}

TEST(Thread, HeapTraceReportsTheAllocationBalance) {
  LogCapture log;
  fake_hal::set_heap_track_mode(VunoHalMemoryHeapTrackModeAll);
  run_balanced([&] {
    log.attach();
    std::function<int32_t()> body = [] {
      // Ten bytes taken and given back inside the body, so the balance logged at the end of the
      // thread is 0.
      memmgr_free(memmgr_malloc(10));
      return 0;
    };
    VunoThread *thread = spawn("Traced", &body);
    vuno_thread_start(thread);
    vuno_thread_join(thread);
    vuno_thread_free(thread);
    log.detach();
  });
  // Searched for within the text, not compared with all of it, so other log output does not
  // matter. The escape sequence before the thread's name is part of the expected line.
  EXPECT_NE(log.text().find("[I][VunoThread] \033[0mTraced allocation balance: 0\r\n"), std::string::npos) << log.text();
}

// The heap-track mode decides for every thread, also for one made before
// the scheduler starts; Tree copies the creator's setting, and a thread made
// before the start or by a plain task has none to copy.
struct TraceCase {
  const char *name;
  VunoHalMemoryHeapTrackMode mode;
  bool before_scheduler;
  // Whether the balance line is expected in the log.
  bool traced;
};

void PrintTo(const TraceCase &c, std::ostream *os) { *os << c.name; }

class ThreadHeapTrace : public ::testing::TestWithParam<TraceCase> {};

TEST_P(ThreadHeapTrace, FollowsTheTrackMode) {
  const TraceCase c = GetParam();
  static LogCapture *log = nullptr;
  static VunoThread *thread = nullptr;
  static std::function<int32_t()> body = [] { return 0; };
  LogCapture capture;
  // The capture is new for each case while the static pointer stays, so it has to be aimed at the
  // current one before anything runs.
  log = &capture;
  fake_hal::set_heap_track_mode(c.mode);
  // A thread made in the task is created and freed between the body's heap
  // figures, so they must match. A thread made before the start is created
  // before the scheduler's own set-up, whose allocations (and the growth of
  // the runtime's per-thread trace table, which depends on where the heap's
  // blocks lie) fall in between, so there only the log line is checked.
  const auto create = [] {
    // Attached just before the thread is made, in whichever context that happens, so the capture
    // covers its whole life.
    log->attach();
    thread = spawn("Traced", &body, VunoThreadPriorityLow);
    vuno_thread_start(thread);
  };
  const sim::Result result = sim::run_in_task(
      [&] {
        const size_t start = memmgr_get_free_heap();
        // Exactly one of the two lambdas creates the thread, depending on the case; joining and
        // freeing it are common to both.
        if (!c.before_scheduler) create();
        vuno_thread_join(thread);
        vuno_thread_free(thread);
        log->detach();
        if (!c.before_scheduler) { EXPECT_EQ(memmgr_get_free_heap(), start); }
      },
      [&] {
        if (c.before_scheduler) create();
      });
  // Stops the case after a crash, where a missing log line would say nothing about the track mode.
  // In the untraced cases a missing line is the correct result.
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(capture.text().find("Traced allocation balance: 0\r\n") != std::string::npos, c.traced)
      << capture.text();
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ThreadHeapTrace,
    ::testing::Values(TraceCase{"AllBeforeStart", VunoHalMemoryHeapTrackModeAll, true, true},
                      TraceCase{"AllInATask", VunoHalMemoryHeapTrackModeAll, false, true},
                      TraceCase{"TreeBeforeStart", VunoHalMemoryHeapTrackModeTree, true, false},
                      TraceCase{"TreeFromAPlainTask", VunoHalMemoryHeapTrackModeTree, false, false},
                      TraceCase{"MainBeforeStart", VunoHalMemoryHeapTrackModeMain, true, false},
                      TraceCase{"NoneInATask", VunoHalMemoryHeapTrackModeNone, false, false}),
    [](const ::testing::TestParamInfo<TraceCase> &info) { return std::string(info.param.name); });

TEST(Thread, KernelTaskMemoryAndNames) {
  run_balanced([] {
    const size_t before = memmgr_get_free_heap();
    StaticTask_t *tcb = nullptr;
    StackType_t *stack = nullptr;
    uint32_t words = 0;
    vApplicationGetTimerTaskMemory(&tcb, &stack, &words);
    EXPECT_EQ(words, 512u);
    // 512 words of 4 bytes are 2048, and with the 8-byte block header 2056. The task record takes
    // the other 144, header included.
    EXPECT_EQ(before - memmgr_get_free_heap(), 144u + 2056u);
    // Both blocks come from the heap and belong to the caller, which has to free them for the
    // balance to hold.
    memmgr_free(tcb);
    memmgr_free(stack);
    // The first six follow the kernel's state numbers 0 to 5; 6 lies past the last one and gets
    // the fallback name.
    const char *names[] = {"Running", "Ready", "Blocked", "Suspended", "Deleted", "Invalid", "?"};
    for (int state = 0; state < 7; state++) EXPECT_STREQ(vuno_thread_state_name(state), names[state]);
    EXPECT_GT(vuno_thread_get_stack_space(vuno_thread_get_current_id()), 0u);
    EXPECT_EQ(vuno_thread_get_stack_space(nullptr), 0u);
  });
}

TEST(Thread, FreeBlockListingGoesToStdout) {
  run_balanced([] {
    static Pieces pieces;
    on_thread([] {
      vuno_thread_set_stdout_callback(Pieces::write, &pieces);
      void *a = memmgr_malloc(100);
      void *b = memmgr_malloc(100);
      // Stays allocated between the second block and the free memory behind it. Without it the
      // freed pair would merge further and the expected size would be wrong.
      void *guard = memmgr_malloc(8);
      memmgr_free(a);
      memmgr_free(b);  // merges with a: one line for both
      memmgr_heap_printf_free_blocks();
      std::string listing;
      // A line of the listing may be spread over several pieces, so they are joined before the
      // search.
      for (const std::string &piece : pieces.list) listing += piece;
      char merged[40], second[40];
      // The 224-byte merged block is the first fit for the listing's own
      // 24-byte table (32 with its header), which takes its front.
      snprintf(merged, sizeof(merged), "A %p S %lu\r\n", static_cast<uint8_t *>(a) - 8 + 32, 192ul);
      // Had the two blocks not merged, the second would have a line of its own starting at its
      // header, so this address must not appear.
      snprintf(second, sizeof(second), "A %p ", static_cast<uint8_t *>(b) - 8);
      EXPECT_NE(listing.find(merged), std::string::npos) << listing;
      EXPECT_EQ(listing.find(second), std::string::npos) << listing;
      memmgr_free(guard);
      return 0;
    });
  });
}

// 0x3FFFC bytes pass the size check; the chip's 204,956-byte heap then
// cannot hold them, which is the heap's crash, not the check's.
TEST(Thread, MaximumStackSizePassesTheCheck) {
  // The reason is what matters here: one word more, 0x40000, fails with "vuno_check failed" in the
  // case StackTooLarge.
  expect_fatal([] { vuno_thread_set_stack_size(vuno_thread_alloc(), 0x3FFFC); }, "out of memory");
}

TEST(Thread, StackSizeReplacesTheStack) {
  run_balanced([] {
    VunoThread *thread = vuno_thread_alloc();
    vuno_thread_set_stack_size(thread, 0x10000);
    vuno_thread_free(thread);
  });
}

// Setting the size again gives the old stack back: the heap holds only the
// last one, and freeing the thread returns everything.
TEST(Thread, StackSizeSetTwiceKeepsOnlyTheLastStack) {
  run_balanced([] {
    VunoThread *thread = vuno_thread_alloc();
    vuno_thread_set_stack_size(thread, 1024);
    const size_t with_first = memmgr_get_free_heap();
    vuno_thread_set_stack_size(thread, 2048);
    // The second call gives back 1024 bytes and takes 2048, a net 1024. If both stacks were kept,
    // the difference would be 2048 plus a block header.
    EXPECT_EQ(with_first - memmgr_get_free_heap(), 1024u);
    vuno_thread_free(thread);
  });
}

// The unnamed namespace keeps this type and its PrintTo apart from those of the same name in
// sync_test.cpp.
struct FatalCase {
  const char *name;
  void (*misuse)();
  const char *reason;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class ThreadFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(ThreadFatal, Stops) { expect_fatal(GetParam().misuse, GetParam().reason); }

// Keeps a thread alive for 1000 ticks so that the misuse meets it while it is running. At
// namespace scope the lambdas below reach it without a capture, and it outlives their threads.
std::function<int32_t()> idle_body = [] {
  vuno_delay_tick(1000);
  return 0;
};

INSTANTIATE_TEST_SUITE_P(
    Misuse, ThreadFatal,
    ::testing::Values(
        FatalCase{"StackTooLarge", [] { vuno_thread_set_stack_size(vuno_thread_alloc(), 0x40000); }, "vuno_check failed"},
        FatalCase{"StackNotWords", [] { vuno_thread_set_stack_size(vuno_thread_alloc(), 6); }, "vuno_check failed"},
        FatalCase{"StackZero", [] { vuno_thread_set_stack_size(vuno_thread_alloc(), 0); }, "vuno_check failed"},
        FatalCase{"NullThread", [] { vuno_thread_get_state(nullptr); }, "vuno_check failed"},
        FatalCase{"StartWithoutCallback",
                  [] {
                    VunoThread *thread = vuno_thread_alloc();
                    // The stack is supplied so that the missing callback is the only thing wrong
                    // with the start.
                    vuno_thread_set_stack_size(thread, 1024);
                    vuno_thread_start(thread);
                  },
                  "vuno_check failed"},
        FatalCase{"StartTwice",
                  [] {
                    VunoThread *thread = spawn("Twice", &idle_body);
                    vuno_thread_start(thread);
                    vuno_thread_start(thread);
                  },
                  "vuno_check failed"},
        FatalCase{"SetterWhileRunning",
                  [] {
                    VunoThread *thread = spawn("Busy", &idle_body);
                    vuno_thread_start(thread);
                    vuno_thread_set_name(thread, "Renamed");
                  },
                  "vuno_check failed"},
        FatalCase{"FreeWhileRunning",
                  [] {
                    VunoThread *thread = spawn("Busy", &idle_body);
                    vuno_thread_start(thread);
                    vuno_thread_free(thread);
                  },
                  "vuno_check failed"},
        FatalCase{"PriorityAbove31", [] { vuno_thread_set_priority(vuno_thread_alloc(), static_cast<VunoThreadPriority>(32)); },
                  "vuno_check failed"},
        FatalCase{"JoinItself",
                  [] {
                    // Static because the thread works through a pointer to it.
                    static std::function<int32_t()> body = [] {
                      vuno_thread_join(vuno_thread_get_current());
                      return 0;
                    };
                    vuno_thread_start(spawn("Self", &body));
                    vuno_delay_tick(5);
                  },
                  "vuno_check failed"},
        FatalCase{"StdoutFromAPlainTask", [] { vuno_thread_stdout_write("x", 1); }, "vuno_check failed"},
        FatalCase{"ServiceThreadReturns",
                  [] {
                    vuno_thread_start(vuno_thread_alloc_service("Service", 1024, [](void *) -> int32_t { return 0; },
                                                                nullptr));
                    // Gives the service thread time to run and return, should it not have done so
                    // during the start.
                    vuno_delay_tick(5);
                  },
                  "Service threads MUST NOT return"},
        FatalCase{"JoinServiceThread",
                  [] {
                    VunoThread *service = vuno_thread_alloc_service("Service", 1024, [](void *) -> int32_t {
                      // Still sleeping when the join is tried, so the crash comes from joining a
                      // service thread and not from one that returned.
                      vuno_delay_tick(1000);
                      return 0;
                    }, nullptr);
                    vuno_thread_start(service);
                    vuno_thread_join(service);
                  },
                  "vuno_check failed"},
        FatalCase{"FinishedThreadResumed",
                  [] {
                    static std::function<int32_t()> body = [] { return 0; };
                    VunoThread *thread = spawn("Ended", &body);
                    // The thread runs to its end before this returns. Resuming it then makes it
                    // carry on past the point where it should have stayed suspended, and that is
                    // the crash expected here.
                    vuno_thread_start(thread);
                    // It suspended itself at its end; "Init" has not run yet.
                    vTaskResume(static_cast<TaskHandle_t>(vuno_thread_get_id(thread)));
                    vuno_delay_tick(5);
                  },
                  "You are doing it wrong"},
        FatalCase{"YieldInInterrupt", [] { sim::run_in_interrupt([] { vuno_thread_yield(); }); }, "vuno_check failed"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
