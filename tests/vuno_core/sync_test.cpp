// Mutex, semaphore and event flag: their result tables from a thread and
// from an interrupt, contention with a second thread, and the fatal misuses.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "cm4.h"
#include "support/sim_run.h"
#include "vuno/event_flag.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"

namespace {

// Runs `body` in a task and checks that it leaves the heap as it found it.
void run_balanced(const std::function<void()> &body) {
  // The heap is read inside the task, after the set-up has made its own allocations, so only what
  // the body takes and gives back is compared. A body must join and free its threads before it
  // returns.
  const sim::Result result = sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    body();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  // A crash ends the run before the second heap reading is reached, so this check is what reports
  // it, together with the crash message.
  EXPECT_FALSE(result.halted) << result.reason;
}

// There is no heap comparison here: the run stops in the middle of the body, so the misuse bodies
// leave their objects unfreed. The reason must match in full, which tells a failed check from an
// assertion or a kernel assert.
void expect_fatal(const std::function<void()> &body, const char *reason) {
  const sim::Result result = sim::run_in_task(body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, reason);
}

// A helper thread that runs `body` once and ends.
struct Helper {
  // Kept as a member because the thread gets only a pointer to this Helper and calls the function
  // later. The Helper must stay in place until join_and_free returns.
  std::function<void()> body;
  VunoThread *thread = nullptr;
  void start(std::function<void()> fn, VunoThreadPriority priority = VunoThreadPriorityHigh) {
    body = std::move(fn);
    thread = vuno_thread_alloc_ex("Helper", 2048, [](void *context) -> int32_t {
      static_cast<Helper *>(context)->body();
      return 0;
    }, this);
    // Set before the start, so the thread runs its first instruction at this priority. With the
    // default it runs ahead of the test task, up to its first blocking call, before start returns.
    vuno_thread_set_priority(thread, priority);
    vuno_thread_start(thread);
  }
  void join_and_free() {
    // The join must come first, since freeing a thread that is still running is fatal.
    vuno_thread_join(thread);
    vuno_thread_free(thread);
  }
};

TEST(Semaphore, BinaryStartsEmptyAndHoldsOne) {
  run_balanced([] {
    VunoSemaphore *semaphore = vuno_semaphore_alloc(1, 0);
    EXPECT_EQ(vuno_semaphore_get_count(semaphore), 0u);
    // With time-out 0 an empty semaphore answers ErrorResource; ErrorTimeout is kept for a wait
    // that really took place.
    EXPECT_EQ(vuno_semaphore_acquire(semaphore, 0), VunoStatusErrorResource);
    EXPECT_EQ(vuno_semaphore_release(semaphore), VunoStatusOk);
    EXPECT_EQ(vuno_semaphore_get_count(semaphore), 1u);
    // A release at the maximum is refused with a status and does not crash, which is how a binary
    // semaphore shows that it was already given.
    EXPECT_EQ(vuno_semaphore_release(semaphore), VunoStatusErrorResource);
    vuno_semaphore_free(semaphore);
    VunoSemaphore *full = vuno_semaphore_alloc(1, 1);
    EXPECT_EQ(vuno_semaphore_get_count(full), 1u);
    EXPECT_EQ(vuno_semaphore_get_space(full), 0u);
    vuno_semaphore_free(full);
  });
}

TEST(Semaphore, CountingDrainsAndRefills) {
  run_balanced([] {
    // The space is how many more releases would succeed: max - count.
    VunoSemaphore *semaphore = vuno_semaphore_alloc(3, 3);
    // Space is 3 - count, so it equals the number taken so far: 0, 1 and 2 before the three
    // acquires, then 3 once the semaphore is empty.
    for (uint32_t taken = 0; taken < 3; taken++) {
      EXPECT_EQ(vuno_semaphore_get_space(semaphore), taken);
      EXPECT_EQ(vuno_semaphore_acquire(semaphore, 0), VunoStatusOk);
    }
    EXPECT_EQ(vuno_semaphore_get_space(semaphore), 3u);
    EXPECT_EQ(vuno_semaphore_acquire(semaphore, 0), VunoStatusErrorResource);
    // Each release uses up one space: after the first it is 2, then 1, then 0, and a fourth
    // release is refused.
    for (uint32_t given = 1; given <= 3; given++) {
      EXPECT_EQ(vuno_semaphore_release(semaphore), VunoStatusOk);
      EXPECT_EQ(vuno_semaphore_get_space(semaphore), 3 - given);
    }
    EXPECT_EQ(vuno_semaphore_release(semaphore), VunoStatusErrorResource);
    vuno_semaphore_free(semaphore);
  });
}

TEST(Semaphore, TimesOutAfterTheTicksAsked) {
  run_balanced([] {
    VunoSemaphore *semaphore = vuno_semaphore_alloc(2, 0);
    const uint32_t before = vuno_get_tick();
    EXPECT_EQ(vuno_semaphore_acquire(semaphore, 5), VunoStatusErrorTimeout);
    // Nobody releases the semaphore, so the wait must last exactly 5 ticks. The unsigned
    // difference stays right even if the tick counter wraps in between.
    EXPECT_EQ(vuno_get_tick() - before, 5u);
    vuno_semaphore_free(semaphore);
  });
}

TEST(Semaphore, FromAnInterruptOnlyWithoutWaiting) {
  run_balanced([] {
    VunoSemaphore *semaphore = vuno_semaphore_alloc(2, 0);
    // Each variable starts at a value other than the one expected below, so a handler that never
    // ran would fail the checks.
    VunoStatus with_timeout = VunoStatusOk, empty = VunoStatusOk, release = VunoStatusError, taken = VunoStatusError;
    uint32_t count = 0, space = 0, masked_space = 0;
    sim::run_in_interrupt([&] {
      // Even on an empty semaphore a non-zero time-out is a parameter error in a handler, which
      // cannot block. The calls after it take the count from 0 to 1 and back to 0, with a space of
      // 2 - 1 = 1 in between.
      with_timeout = vuno_semaphore_acquire(semaphore, 10);
      empty = vuno_semaphore_acquire(semaphore, 0);
      release = vuno_semaphore_release(semaphore);
      count = vuno_semaphore_get_count(semaphore);
      space = vuno_semaphore_get_space(semaphore);
      taken = vuno_semaphore_acquire(semaphore, 0);
    });
    EXPECT_EQ(with_timeout, VunoStatusErrorParameter);
    EXPECT_EQ(empty, VunoStatusErrorResource);
    EXPECT_EQ(release, VunoStatusOk);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(space, 1u);
    EXPECT_EQ(taken, VunoStatusOk);
    // Repeats the space query from the task with interrupts masked. The handler took back its own
    // release, so the count is 0 and the space is the full 2.
    cm4_disable_irq();
    masked_space = vuno_semaphore_get_space(semaphore);
    cm4_enable_irq();
    EXPECT_EQ(masked_space, 2u);
    vuno_semaphore_free(semaphore);
  });
}

TEST(Semaphore, AReleaseWakesAWaitingThread) {
  run_balanced([] {
    VunoSemaphore *semaphore = vuno_semaphore_alloc(1, 0);
    VunoStatus woke = VunoStatusError;
    Helper helper;
    // The lambda writes to locals of the test by reference, which holds only because the helper is
    // joined before they go out of scope.
    helper.start([&] { woke = vuno_semaphore_acquire(semaphore, VunoWaitForever); });
    vuno_delay_tick(3);
    EXPECT_EQ(vuno_semaphore_release(semaphore), VunoStatusOk);
    helper.join_and_free();
    EXPECT_EQ(woke, VunoStatusOk);
    vuno_semaphore_free(semaphore);
  });
}

TEST(Mutex, NormalHasAnOwnerOnlyWhileHeld) {
  run_balanced([] {
    VunoMutex *mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
    EXPECT_EQ(vuno_mutex_get_owner(mutex), nullptr);
    // Releasing a mutex that nobody holds gives a status, while releasing one that another thread
    // holds stops the core (see MutexReleasedByAnotherThread).
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusErrorResource);
    EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusOk);
    EXPECT_EQ(vuno_mutex_get_owner(mutex), vuno_thread_get_current_id());
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusOk);
    EXPECT_EQ(vuno_mutex_get_owner(mutex), nullptr);
    vuno_mutex_free(mutex);
  });
}

TEST(Mutex, RecursiveNeedsAReleasePerAcquire) {
  run_balanced([] {
    VunoMutex *mutex = vuno_mutex_alloc(VunoMutexTypeRecursive);
    EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusOk);
    EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusOk);
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusOk);
    // Two acquires and one release leave a depth of one, so the task is still the owner; only the
    // second release clears it, and a third has nothing to release.
    EXPECT_EQ(vuno_mutex_get_owner(mutex), vuno_thread_get_current_id());
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusOk);
    EXPECT_EQ(vuno_mutex_get_owner(mutex), nullptr);
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusErrorResource);
    vuno_mutex_free(mutex);
  });
}

TEST(Mutex, HeldByAnotherThreadGivesResourceOrTimeout) {
  run_balanced([] {
    VunoMutex *mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
    // Keeps the helper inside its critical section until the test has made its failing acquires.
    VunoSemaphore *done = vuno_semaphore_alloc(1, 0);
    Helper helper;
    helper.start([&] {
      EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusOk);
      vuno_semaphore_acquire(done, VunoWaitForever);
      EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusOk);
    });
    // No delay is needed: the helper has already run up to its wait on `done`, and so holds the
    // mutex, when start returns.
    EXPECT_EQ(vuno_mutex_get_owner(mutex), vuno_thread_get_id(helper.thread));
    EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusErrorResource);
    const uint32_t before = vuno_get_tick();
    EXPECT_EQ(vuno_mutex_acquire(mutex, 5), VunoStatusErrorTimeout);
    EXPECT_EQ(vuno_get_tick() - before, 5u);
    // Lets the helper release the mutex and end. This has to come before the join, which would
    // otherwise wait forever, and before either object is freed.
    vuno_semaphore_release(done);
    helper.join_and_free();
    vuno_semaphore_free(done);
    vuno_mutex_free(mutex);
  });
}

TEST(Mutex, InAnInterruptOnlyTheOwnerQueryWorks) {
  run_balanced([] {
    VunoMutex *mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
    // The mutex is taken first so that the handler's owner query has a holder to find. The owner
    // it reports is the interrupted task.
    EXPECT_EQ(vuno_mutex_acquire(mutex, 0), VunoStatusOk);
    VunoStatus acquire = VunoStatusOk, release = VunoStatusOk;
    VunoThreadId owner = nullptr;
    sim::run_in_interrupt([&] {
      acquire = vuno_mutex_acquire(mutex, 0);
      release = vuno_mutex_release(mutex);
      owner = vuno_mutex_get_owner(mutex);
    });
    EXPECT_EQ(acquire, VunoStatusErrorISR);
    EXPECT_EQ(release, VunoStatusErrorISR);
    EXPECT_EQ(owner, vuno_thread_get_current_id());
    EXPECT_EQ(vuno_mutex_release(mutex), VunoStatusOk);
    vuno_mutex_free(mutex);
  });
}

TEST(EventFlag, UnsatisfiedWaitAllClearsNothing) {
  run_balanced([] {
    VunoEventFlag *flag = vuno_event_flag_alloc();
    EXPECT_EQ(vuno_event_flag_set(flag, 0x1), 0x1u);
    EXPECT_EQ(vuno_event_flag_wait(flag, 0x3, VunoFlagWaitAll, 0), VunoFlagErrorResource);
    EXPECT_EQ(vuno_event_flag_wait(flag, 0x3, VunoFlagWaitAll, 4), VunoFlagErrorTimeout);
    // Clearing no bits changes nothing and returns the current bits, so the tests use it as a
    // read. Bit 0 is still set after both failed waits.
    EXPECT_EQ(vuno_event_flag_clear(flag, 0), 0x1u);
    vuno_event_flag_free(flag);
  });
}

TEST(EventFlag, NoClearLeavesTheBitsOtherwiseTheRequestedOnesGo) {
  run_balanced([] {
    VunoEventFlag *flag = vuno_event_flag_alloc();
    vuno_event_flag_set(flag, 0x5);
    // The wait returns all the bits that were set, 0x5, and not just the requested 0x1 that
    // satisfied it.
    EXPECT_EQ(vuno_event_flag_wait(flag, 0x1, VunoFlagWaitAny | VunoFlagNoClear, 0), 0x5u);
    EXPECT_EQ(vuno_event_flag_clear(flag, 0), 0x5u);
    // Bit 0 alone satisfies wait-any on 0x3. The result is the value before clearing, 0x5, and
    // then the requested bits go: 0x5 & ~0x3 = 0x4.
    EXPECT_EQ(vuno_event_flag_wait(flag, 0x3, VunoFlagWaitAny, 0), 0x5u);
    EXPECT_EQ(vuno_event_flag_clear(flag, 0), 0x4u);
    EXPECT_EQ(vuno_event_flag_set(flag, 0xFFFFFF), 0xFFFFFFu);
    EXPECT_EQ(vuno_event_flag_clear(flag, 0xFFFFFF), 0xFFFFFFu);
    vuno_event_flag_free(flag);
  });
}

// Sets and clears from an interrupt are deferred to the timer-service task.
TEST(EventFlag, InterruptSetLandsThroughTheTimerTask) {
  run_balanced([] {
    VunoEventFlag *flag = vuno_event_flag_alloc();
    uint32_t set = 0, cleared = 0;
    sim::run_in_interrupt([&] { set = vuno_event_flag_set(flag, 0x30); });
    EXPECT_EQ(set, 0x30u);
    // The waiting time gives the timer-service task room to apply the set. The satisfied wait also
    // clears 0x30, so the second half starts with no bits set.
    EXPECT_EQ(vuno_event_flag_wait(flag, 0x30, VunoFlagWaitAll, 10), 0x30u);
    // A clear in an interrupt returns every bit as it was before, not the
    // bits it was asked to clear, and takes only those.
    vuno_event_flag_set(flag, 0x6);
    sim::run_in_interrupt([&] { cleared = vuno_event_flag_clear(flag, 0x2); });
    EXPECT_EQ(cleared, 0x6u);
    // The handler only queued the clear; the delay lets the timer-service task carry it out,
    // leaving 0x6 & ~0x2 = 0x4.
    vuno_delay_tick(1);
    EXPECT_EQ(vuno_event_flag_clear(flag, 0), 0x4u);
    vuno_event_flag_free(flag);
  });
}

struct FatalCase {
  const char *name;
  // A plain function pointer, so the misuse lambdas cannot capture; what their inner lambdas share
  // has to be static or passed on by value.
  void (*misuse)();
  const char *reason;
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class SyncFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(SyncFatal, Stops) { expect_fatal(GetParam().misuse, GetParam().reason); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, SyncFatal,
    ::testing::Values(
        FatalCase{"MutexUnknownType", [] { vuno_mutex_alloc(static_cast<VunoMutexType>(2)); }, "Fatal Error"},
        // Only the holder releases a mutex (the kernel's own assertion).
        FatalCase{"MutexReleasedByAnotherThread",
                  [] {
                    static VunoMutex *mutex = vuno_mutex_alloc(VunoMutexTypeNormal);
                    static Helper helper;
                    // The helper ends without releasing, so the mutex still has an owner other
                    // than the test task when the release below is tried.
                    helper.start([] { vuno_mutex_acquire(mutex, 0); });
                    vuno_delay_tick(2);
                    vuno_mutex_release(mutex);
                  },
                  "FreeRTOS Assert"},
        FatalCase{"MutexNull", [] { vuno_mutex_acquire(nullptr, 0); }, "vuno_check failed"},
        FatalCase{"MutexAllocInInterrupt", [] { sim::run_in_interrupt([] { vuno_mutex_alloc(VunoMutexTypeNormal); }); },
                  "vuno_check failed"},
        FatalCase{"SemaphoreMaxZero", [] { vuno_semaphore_alloc(0, 0); }, "vuno_check failed"},
        FatalCase{"SemaphoreInitialAboveMax", [] { vuno_semaphore_alloc(2, 3); }, "vuno_check failed"},
        FatalCase{"SemaphoreSpaceOfNull", [] { vuno_semaphore_get_space(nullptr); }, "vuno_assert failed"},
        FatalCase{"SemaphoreFreedWhileSubscribed",
                  [] {
                    VunoSemaphore *semaphore = vuno_semaphore_alloc(1, 0);
                    static int item;
                    // Filling in the link by hand makes the semaphore look subscribed without an
                    // event loop; the free must then refuse to go ahead.
                    vuno_semaphore_event_loop_contract.get_link(semaphore)->item_out =
                        reinterpret_cast<VunoEventLoopItem *>(&item);
                    vuno_semaphore_free(semaphore);
                  },
                  "vuno_check failed"},
        FatalCase{"SemaphoreLevelOfNoDirection",
                  [] {
                    VunoSemaphore *semaphore = vuno_semaphore_alloc(1, 0);
                    vuno_semaphore_event_loop_contract.get_level(semaphore, static_cast<VunoEventLoopEvent>(3));
                  },
                  "Fatal Error"},
        FatalCase{"EventFlagBit24",
                  [] {
                    VunoEventFlag *flag = vuno_event_flag_alloc();
                    // 0x1000000 is 1 << 24, the first bit above the 0xFFFFFF that an event flag
                    // accepts.
                    vuno_event_flag_set(flag, 0x1000000);
                  },
                  "vuno_check failed"},
        FatalCase{"EventFlagWaitForNothing",
                  [] {
                    VunoEventFlag *flag = vuno_event_flag_alloc();
                    vuno_event_flag_wait(flag, 0, VunoFlagWaitAny, 0);
                  },
                  "vuno_check failed"},
        FatalCase{"EventFlagWaitInInterrupt",
                  [] {
                    VunoEventFlag *flag = vuno_event_flag_alloc();
                    // Time-out 0 does not help here: unlike a semaphore acquire, an event flag
                    // wait is fatal in a handler.
                    sim::run_in_interrupt([flag] { vuno_event_flag_wait(flag, 1, VunoFlagWaitAny, 0); });
                  },
                  "vuno_check failed"}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
