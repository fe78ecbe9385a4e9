// Kernel timers: one-shot and periodic expiries in virtual ticks, restart,
// stop and free with no callback afterwards, the callback that still runs
// when the expiry came before the stop, and the fatal misuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/runtime_test.h"
#include "support/sim_run.h"
#include "timers.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"
#include "vuno/timer.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

std::vector<uint32_t> fired;

void record(void *) { fired.push_back(vuno_get_tick()); }

TEST(KernelTimer, OneShotCallsBackOnceThenStaysDormant) {
  run_balanced([] {
    fired.clear();
    VunoTimer *timer = vuno_timer_alloc(record, VunoTimerTypeOnce, nullptr);
    EXPECT_EQ(vuno_timer_start(timer, 50), VunoStatusOk);
    vuno_delay_tick(200);
    EXPECT_EQ(fired, std::vector<uint32_t>{50});
    vuno_timer_free(timer);
  });
}

TEST(KernelTimer, StartingARunningPeriodicTimerRestartsItsPeriodFromTheCall) {
  run_balanced([] {
    fired.clear();
    VunoTimer *timer = vuno_timer_alloc(record, VunoTimerTypePeriodic, nullptr);
    vuno_timer_start(timer, 50);
    vuno_delay_tick(30);
    vuno_timer_start(timer, 50);
    vuno_delay_tick(110);
    EXPECT_EQ(fired, (std::vector<uint32_t>{80, 130}));
    EXPECT_EQ(vuno_timer_stop(timer), VunoStatusOk);
    vuno_delay_tick(100);
    EXPECT_EQ(fired.size(), 2u);
    vuno_timer_free(timer);
  });
}

// Free of a running periodic timer, with and without a stop first: not one
// callback after free returns.
class KernelTimerFree : public ::testing::TestWithParam<bool> {};

TEST_P(KernelTimerFree, NoCallbackRunsAfterFreeReturns) {
  static bool stop_first;
  stop_first = GetParam();
  run_balanced([] {
    fired.clear();
    VunoTimer *timer = vuno_timer_alloc(record, VunoTimerTypePeriodic, nullptr);
    vuno_timer_start(timer, 10);
    vuno_delay_tick(25);
    if (stop_first) vuno_timer_stop(timer);
    vuno_timer_free(timer);
    const size_t at_free = fired.size();
    vuno_delay_tick(100);
    EXPECT_EQ(fired.size(), at_free);
    EXPECT_EQ(at_free, 2u);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, KernelTimerFree, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "StoppedFirst" : "Running");
                         });

// A thread above the timer service posts the delete and is not preempted
// by the service: free must still wait until the service has applied it
// before the block goes back to the heap (and is wiped and reused), in the
// running and the stopped case.
TEST_P(KernelTimerFree, FromAThreadAboveTheTimerServiceWaitsForTheDelete) {
  static bool stop_first;
  stop_first = GetParam();
  run_balanced([] {
    fired.clear();
    static size_t at_free;
    runtime_test::Worker owner("Owner", [] {
      VunoTimer *timer = vuno_timer_alloc(record, VunoTimerTypePeriodic, nullptr);
      vuno_timer_start(timer, 10);
      vuno_delay_tick(25);
      if (stop_first) vuno_timer_stop(timer);
      vuno_timer_free(timer);
      at_free = fired.size();
      // The freed block is taken again at once and filled.
      void *reused = memmgr_malloc(sizeof(StaticTimer_t) + 8);
      memset(reused, 0xA5, sizeof(StaticTimer_t) + 8);
      vuno_delay_tick(100);
      memmgr_free(reused);
    }, VunoThreadPriorityIsr);
    owner.start();
    owner.join();
    EXPECT_EQ(at_free, 2u);
    EXPECT_EQ(fired.size(), at_free);
  });
}

// The stop is posted at the tick of the expiry, by a thread above the timer
// service: the service task handles the expiry before it reads the stop, so
// the callback runs after the stop has returned.
TEST(KernelTimer, CallbackAfterStopWhenTheExpiryCameFirst) {
  run_balanced([] {
    fired.clear();
    static VunoTimer *timer;
    static size_t calls_when_stopped = 99;
    timer = vuno_timer_alloc(record, VunoTimerTypeOnce, nullptr);
    vuno_timer_start(timer, 50);
    runtime_test::Worker stopper("Stopper", [] {
      vuno_delay_tick(50);
      vuno_timer_stop(timer);
      calls_when_stopped = fired.size();
    }, VunoThreadPriorityIsr);
    stopper.start();
    stopper.join();
    vuno_timer_flush();
    EXPECT_EQ(calls_when_stopped, 0u);
    EXPECT_EQ(fired, std::vector<uint32_t>{50});
    vuno_timer_free(timer);
  });
}

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class KernelTimerFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(KernelTimerFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, KernelTimerFatal,
    ::testing::Values(
        FatalCase{"StartWithWaitForever",
                  [] { vuno_timer_start(vuno_timer_alloc(record, VunoTimerTypeOnce, nullptr), 0xFFFFFFFFu); }},
        FatalCase{"NullCallback", [] { vuno_timer_alloc(nullptr, VunoTimerTypeOnce, nullptr); }},
        FatalCase{"NullTimer", [] { vuno_timer_stop(nullptr); }},
        FatalCase{"AllocInAnInterrupt",
                  [] { sim::run_in_interrupt([] { vuno_timer_alloc(record, VunoTimerTypeOnce, nullptr); }); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
