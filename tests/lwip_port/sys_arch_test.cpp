// The system port's primitives: mailbox limits and time-outs, the mutex and
// mailbox statistics, protection nesting, semaphores, threads whose function
// returns, and the fatal misuses.
#include <gtest/gtest.h>

#include <functional>

#include "FreeRTOS.h"
#include "lwip/stats.h"
#include "lwip/sys.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"

// Runs the lwIP system port inside a simulated task and judges it by return codes, statistics
// counters, free heap and the reason of a halt. Bodies that should finish go through run_balanced,
// which also compares the heap before and after; misuses go through expect_fatal, which wants the
// run to halt with a given text. The counters in lwip_stats and this mutex pointer are globals
// that outlast a single run, so tests compare counters with a value read at their start, and the
// nesting test clears the pointer itself.
extern "C" VunoMutex *lwip_protect_mutex;

namespace {

// The heap is read inside the task, so the task's own creation is not counted. A failed ASSERT in
// the body returns from the body alone: the heap comparison still runs and may then report what
// the body had no chance to free.
void run_balanced(const std::function<void()> &body) {
  const sim::Result result = sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    body();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// The heap is not compared here, because a halted body never reaches the point where it would free
// anything.
void expect_fatal(const std::function<void()> &body, const char *reason) {
  const sim::Result result = sim::run_in_task(body);
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, reason);
}

// A mailbox carries pointers, so the tests compare these two addresses and never read the values
// behind them.
int item_a = 1;
int item_b = 2;

TEST(LwipSysArch, TrypostOnAFullMailboxFailsAndCountsAnError) {
  run_balanced([] {
    sys_mbox_t mbox = {};
    ASSERT_EQ(sys_mbox_new(&mbox, 1), ERR_OK);
    const STAT_COUNTER errors = lwip_stats.sys.mbox.err;
    EXPECT_EQ(sys_mbox_trypost(&mbox, &item_a), ERR_OK);
    EXPECT_EQ(sys_mbox_trypost(&mbox, &item_b), ERR_MEM);
    EXPECT_EQ(lwip_stats.sys.mbox.err, errors + 1);
    void *got = nullptr;
    // A time-out of 0 means waiting without limit in lwIP; the call returns at once because the
    // first message is still queued.
    EXPECT_EQ(sys_arch_mbox_fetch(&mbox, &got, 0), 1u);
    EXPECT_EQ(got, &item_a);
    sys_mbox_free(&mbox);
  });
}

TEST(LwipSysArch, FetchTimeOutLeavesNullAndReturnsTimeout) {
  run_balanced([] {
    sys_mbox_t mbox = {};
    ASSERT_EQ(sys_mbox_new(&mbox, 2), ERR_OK);
    // Starts non-null so that the null found after the time-out must have been written by the
    // fetch.
    void *got = &item_a;
    const uint32_t start = sys_now();
    EXPECT_EQ(sys_arch_mbox_fetch(&mbox, &got, 25), SYS_ARCH_TIMEOUT);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(sys_now() - start, 25u);
    // A message that is there comes at once; the result is 1, not the wait.
    sys_mbox_post(&mbox, &item_b);
    EXPECT_EQ(sys_arch_mbox_fetch(&mbox, &got, 25), 1u);
    EXPECT_EQ(got, &item_b);
    // Without a cell the message is taken and dropped.
    sys_mbox_post(&mbox, &item_a);
    EXPECT_EQ(sys_arch_mbox_fetch(&mbox, nullptr, 25), 1u);
    // An empty mailbox shows that the fetch without a cell did consume the message; got still held
    // item_b, so the null is newly written.
    EXPECT_EQ(sys_arch_mbox_tryfetch(&mbox, &got), SYS_MBOX_EMPTY);
    EXPECT_EQ(got, nullptr);
    sys_mbox_free(&mbox);
  });
}

TEST(LwipSysArch, MutexAndMailboxCountsFollowUse) {
  run_balanced([] {
    const STAT_COUNTER mutexes = lwip_stats.sys.mutex.used;
    const STAT_COUNTER mailboxes = lwip_stats.sys.mbox.used;
    sys_mutex_t first = {};
    sys_mutex_t second = {};
    sys_mbox_t mbox = {};
    ASSERT_EQ(sys_mutex_new(&first), ERR_OK);
    ASSERT_EQ(sys_mutex_new(&second), ERR_OK);
    ASSERT_EQ(sys_mbox_new(&mbox, 4), ERR_OK);
    EXPECT_EQ(lwip_stats.sys.mutex.used, mutexes + 2);
    EXPECT_EQ(lwip_stats.sys.mbox.used, mailboxes + 1);
    sys_mutex_lock(&first);
    sys_mutex_unlock(&first);
    sys_mutex_free(&first);
    sys_mutex_free(&second);
    sys_mbox_free(&mbox);
    EXPECT_EQ(lwip_stats.sys.mutex.used, mutexes);
    // The maximum is a high-water mark that frees do not lower, so this equality needs that no
    // higher peak was recorded before.
    EXPECT_EQ(lwip_stats.sys.mutex.max, mutexes + 2);
    EXPECT_EQ(lwip_stats.sys.mbox.max, mailboxes + 1);
    EXPECT_FALSE(sys_mutex_valid(&first));
  });
}

TEST(LwipSysArch, ProtectionNestsInOneThread) {
  run_balanced([] {
    // A fatal case run before in this process (a second init) may have
    // left the previous run's mutex in the cell.
    lwip_protect_mutex = nullptr;
    sys_init();
    // The second call comes while the first is still held by the same thread, so a mutex that did
    // not nest would block here for good. Each protect is paired with an unprotect before the
    // mutex is freed.
    EXPECT_EQ(sys_arch_protect(), 1);
    EXPECT_EQ(sys_arch_protect(), 1);
    sys_arch_unprotect(1);
    sys_arch_unprotect(1);
    // The protect mutex lives for the system's life.
    vuno_mutex_free(lwip_protect_mutex);
    lwip_protect_mutex = nullptr;
  });
}

TEST(LwipSysArch, SemaphoreSignalsAndTimesOut) {
  run_balanced([] {
    sys_sem_t sem = {};
    ASSERT_EQ(sys_sem_new(&sem, 0), ERR_OK);
    EXPECT_EQ(sys_arch_sem_wait(&sem, 10), SYS_ARCH_TIMEOUT);
    sys_sem_signal(&sem);
    sys_sem_signal(&sem);  // stays signalled once
    // The limitless wait of time-out 0 again: it returns only because a signal is already there.
    EXPECT_EQ(sys_arch_sem_wait(&sem, 0), 1u);
    EXPECT_EQ(sys_arch_sem_wait(&sem, 10), SYS_ARCH_TIMEOUT);
    sys_sem_free(&sem);
  });
}

TEST(LwipSysArch, ThreadRunsAtTheDefaultPriorityAndIsFreedWhenItReturns) {
  run_balanced([] {
    // These are static so that the thread function can stay a lambda without captures, which
    // converts to the plain function pointer the port takes.
    static UBaseType_t priority = 0;
    static int argument = 7;
    static int seen = 0;
    seen = 0;
    sys_thread_new("lwip_thread", [](void *arg) {
      seen = *static_cast<int *>(arg);
      priority = uxTaskPriorityGet(nullptr);
    }, &argument, 1024, 3);
    vuno_delay_tick(10);  // the thread runs, ends, and "Init" reclaims it
    EXPECT_EQ(seen, 7);
    // The thread was created with priority 3 yet reads 16: the port does not pass the argument on
    // as the task's priority.
    EXPECT_EQ(priority, 16u);
  });
}

// The body is a plain function pointer, so its lambdas capture nothing. The name becomes part of
// the test's name and must be unique and made of letters and digits.
struct FatalCase {
  const char *name;
  void (*body)();
};

class LwipSysArchFatal : public ::testing::TestWithParam<FatalCase> {};

// The reason is the same text for each case, so a pass shows that a check stopped the run but not
// which one.
TEST_P(LwipSysArchFatal, Stops) { expect_fatal(GetParam().body, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, LwipSysArchFatal,
    ::testing::Values(
        FatalCase{"SecondMutexNewOnOneCell", [] {
                    static sys_mutex_t mutex = {};
                    (void)sys_mutex_new(&mutex);
                    (void)sys_mutex_new(&mutex);
                  }},
        FatalCase{"MutexNewWithoutCell", [] { (void)sys_mutex_new(nullptr); }},
        FatalCase{"MailboxOfSizeZero", [] {
                    static sys_mbox_t mbox = {};
                    (void)sys_mbox_new(&mbox, 0);
                  }},
        FatalCase{"MailboxNewWithoutCell", [] { (void)sys_mbox_new(nullptr, 1); }},
        FatalCase{"PostOnNullMailbox", [] {
                    // The cell exists but its handle is null, unlike the fetch case below, which
                    // passes no cell at all.
                    static sys_mbox_t mbox = {};
                    sys_mbox_post(&mbox, nullptr);
                  }},
        FatalCase{"TrypostOnNullMailbox", [] {
                    static sys_mbox_t mbox = {};
                    (void)sys_mbox_trypost(&mbox, nullptr);
                  }},
        FatalCase{"FetchOnNullMailbox", [] { (void)sys_arch_mbox_fetch(nullptr, nullptr, 1); }},
        FatalCase{"LockOfEmptyCell", [] {
                    static sys_mutex_t mutex = {};
                    sys_mutex_lock(&mutex);
                  }},
        FatalCase{"UnlockOfEmptyCell", [] {
                    static sys_mutex_t mutex = {};
                    sys_mutex_unlock(&mutex);
                  }},
        FatalCase{"SecondInit", [] {
                    sys_init();
                    sys_init();
                  }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return info.param.name; });

}  // namespace
