// Event-loop timers: a table exact in virtual ticks, run once from tick 0
// and once across the tick counter's wrap; when requests take effect; and
// the fatal misuses.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/runtime_test.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/kernel.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

std::vector<std::string> trace;
VunoEventLoop *loop;
uint32_t base;

uint32_t elapsed() { return vuno_get_tick() - base; }

std::string joined() {
  std::string text;
  for (const std::string &entry : trace) text += (text.empty() ? "" : " ") + entry;
  return text;
}

void mark(void *context) { trace.push_back(std::string(static_cast<const char *>(context)) + "@" + std::to_string(elapsed())); }

VunoEventLoopTimer *timer(VunoEventLoopTimerType type, const char *name, VunoEventLoopTimerCallback callback = mark) {
  return vuno_event_loop_timer_alloc(loop, callback, type, const_cast<char *>(name));
}

VunoEventLoopTimer *stopper;
void stop_after(uint32_t ticks) {
  stopper = vuno_event_loop_timer_alloc(loop, [](void *) {
    vuno_event_loop_timer_free(stopper);
    vuno_event_loop_stop(loop);
  }, VunoEventLoopTimerTypeOnce, nullptr);
  vuno_event_loop_timer_start(stopper, ticks);
}

// Timers a scenario made; each is freed after the run unless it freed
// itself.
std::vector<VunoEventLoopTimer *> made;
VunoEventLoopTimer *keep(VunoEventLoopTimer *t) {
  made.push_back(t);
  return t;
}

struct TimerCase {
  const char *name;
  void (*scenario)();
  const char *expected;
};
void PrintTo(const TimerCase &c, std::ostream *os) { *os << c.name; }

class EventLoopTimers : public ::testing::TestWithParam<std::tuple<TimerCase, uint32_t>> {};

TEST_P(EventLoopTimers, FireAtTheExpectedTicks) {
  run_balanced([] {
    trace.clear();
    made.clear();
    runtime_test::set_tick(std::get<1>(GetParam()));
    base = vuno_get_tick();
    loop = vuno_event_loop_alloc();
    std::get<0>(GetParam()).scenario();
    for (VunoEventLoopTimer *t : made) vuno_event_loop_timer_free(t);
    vuno_event_loop_free(loop);
    EXPECT_EQ(joined(), std::get<0>(GetParam()).expected);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Table, EventLoopTimers,
    ::testing::Combine(
        ::testing::Values(
            TimerCase{"StartThenStopBeforeThePassNeverRuns",
                      [] {
                        VunoEventLoopTimer *t = keep(timer(VunoEventLoopTimerTypeOnce, "t"));
                        vuno_event_loop_timer_start(t, 100);
                        vuno_event_loop_timer_stop(t);
                        stop_after(300);
                        vuno_event_loop_run(loop);
                      },
                      ""},
            TimerCase{"EqualIntervalsFireInStartOrder",
                      [] {
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "first")), 10);
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "second")), 10);
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "early")), 5);
                        stop_after(20);
                        vuno_event_loop_run(loop);
                      },
                      "early@5 first@10 second@10"},
            // Held up for 250 ticks by its own callback: fires once late,
            // then on its 100-tick grid again.
            TimerCase{"HeldUpPeriodicSkipsTheMissedPeriods",
                      [] {
                        VunoEventLoopTimer *p = keep(timer(VunoEventLoopTimerTypePeriodic, "p", [](void *context) {
                          mark(context);
                          if (trace.size() == 1) vuno_delay_tick(250);
                        }));
                        vuno_event_loop_timer_start(p, 100);
                        stop_after(560);
                        vuno_event_loop_run(loop);
                      },
                      "p@100 p@350 p@400 p@500"},
            TimerCase{"OneShotRestartedFromItsCallbackFiresOneIntervalLater",
                      [] {
                        static VunoEventLoopTimer *o;
                        o = keep(timer(VunoEventLoopTimerTypeOnce, "o", [](void *context) {
                          mark(context);
                          EXPECT_FALSE(vuno_event_loop_timer_is_running(o));
                          if (trace.size() == 1) vuno_event_loop_timer_start(o, 30);
                        }));
                        vuno_event_loop_timer_start(o, 30);
                        stop_after(100);
                        vuno_event_loop_run(loop);
                      },
                      "o@30 o@60"},
            TimerCase{"FreedFromItsOwnCallbackIsNeverCalledAgain",
                      [] {
                        static VunoEventLoopTimer *p;
                        p = timer(VunoEventLoopTimerTypePeriodic, "p", [](void *context) {
                          mark(context);
                          EXPECT_TRUE(vuno_event_loop_timer_is_running(p));  // already re-armed
                          vuno_event_loop_timer_free(p);
                        });
                        vuno_event_loop_timer_start(p, 10);
                        stop_after(50);
                        vuno_event_loop_run(loop);
                      },
                      "p@10"},
            TimerCase{"RestartingAnActiveTimerCountsFromTheRestart",
                      [] {
                        static VunoEventLoopTimer *t;
                        t = keep(timer(VunoEventLoopTimerTypeOnce, "t"));
                        vuno_event_loop_timer_start(t, 100);
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "restart", [](void *context) {
                                                      mark(context);
                                                      vuno_event_loop_timer_start(t, 70);
                                                    })),
                                                    50);
                        stop_after(200);
                        vuno_event_loop_run(loop);
                      },
                      "restart@50 t@120"},
            TimerCase{"ZeroIntervalOneShotFiresOnTheFirstPass",
                      [] {
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "z")), 0);
                        stop_after(5);
                        vuno_event_loop_run(loop);
                      },
                      "z@0"},
            // A stop request that arrives with the loop's stop in one
            // wake-up, on a timer already overdue: the next run applies the
            // request instead of spinning on a wait time of 0.
            TimerCase{"RequestDroppedByAStopIsAppliedWhenTheLoopRunsAgain",
                      [] {
                        static VunoEventLoopTimer *late;
                        late = keep(timer(VunoEventLoopTimerTypeOnce, "late"));
                        vuno_event_loop_timer_start(late, 10);
                        vuno_event_loop_timer_start(keep(timer(VunoEventLoopTimerTypeOnce, "h", [](void *context) {
                                                      mark(context);
                                                      vuno_delay_tick(10);
                                                      vuno_event_loop_timer_stop(late);
                                                      vuno_event_loop_stop(loop);
                                                    })),
                                                    5);
                        vuno_event_loop_run(loop);
                        trace.push_back("|");
                        // Nothing on the loop raises a flag now; another
                        // thread stops it.
                        runtime_test::Worker stopper_thread("Stopper", [] {
                          vuno_delay_tick(5);
                          vuno_event_loop_stop(loop);
                        });
                        stopper_thread.start();
                        vuno_event_loop_run(loop);
                        trace.push_back("end@" + std::to_string(elapsed()));
                        stopper_thread.join();
                      },
                      "h@5 | end@20"}),
        // Near the wrap, chosen so that no wake-up falls on tick 0xFFFFFFFF:
        // the kernel stand-in takes that wake time for "no deadline".
        ::testing::Values(0u, 0xFFFFFFFFu - 125u)),
    [](const ::testing::TestParamInfo<std::tuple<TimerCase, uint32_t>> &info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 0 ? "" : "AcrossTheWrap");
    });

// is_running reflects applied requests only.
TEST(EventLoopTimer, RunningStateChangesWhenTheLoopAppliesTheRequest) {
  run_balanced([] {
    static std::vector<bool> seen;
    static VunoEventLoopTimer *t;
    loop = vuno_event_loop_alloc();
    t = vuno_event_loop_timer_alloc(loop, [](void *) {}, VunoEventLoopTimerTypeOnce, nullptr);
    vuno_event_loop_timer_start(t, 100);
    seen.push_back(vuno_event_loop_timer_is_running(t));
    vuno_event_loop_pend_callback(loop, [](void *) {
      seen.push_back(vuno_event_loop_timer_is_running(t));
      vuno_event_loop_timer_stop(t);
      seen.push_back(vuno_event_loop_timer_is_running(t));
      // Custom events are served after the timer requests of their pass.
      vuno_event_loop_set_custom_event(loop, 1);
    }, nullptr);
    vuno_event_loop_set_custom_event_callback(loop, [](uint32_t, void *) {
      seen.push_back(vuno_event_loop_timer_is_running(t));
      vuno_event_loop_stop(loop);
    }, nullptr);
    vuno_event_loop_run(loop);
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false}));
    vuno_event_loop_timer_free(t);
    vuno_event_loop_free(loop);
  });
}

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class EventLoopTimerFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(EventLoopTimerFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, EventLoopTimerFatal,
    ::testing::Values(
        FatalCase{"PeriodicWithZeroInterval",
                  [] {
                    loop = vuno_event_loop_alloc();
                    vuno_event_loop_timer_start(timer(VunoEventLoopTimerTypePeriodic, "p"), 0);
                  }},
        FatalCase{"TypeAboveOne",
                  [] {
                    loop = vuno_event_loop_alloc();
                    timer(static_cast<VunoEventLoopTimerType>(2), "t");
                  }},
        FatalCase{"NullCallback",
                  [] { vuno_event_loop_timer_alloc(vuno_event_loop_alloc(), nullptr, VunoEventLoopTimerTypeOnce, nullptr); }},
        FatalCase{"RequestAfterFree",
                  [] {
                    loop = vuno_event_loop_alloc();
                    VunoEventLoopTimer *t = timer(VunoEventLoopTimerTypeOnce, "t");
                    vuno_event_loop_timer_free(t);
                    vuno_event_loop_timer_start(t, 10);
                  }},
        FatalCase{"StartFromAnotherThread",
                  [] {
                    loop = vuno_event_loop_alloc();
                    static VunoEventLoopTimer *t;
                    t = timer(VunoEventLoopTimerTypeOnce, "t");
                    runtime_test::Worker other("Other", [] { vuno_event_loop_timer_start(t, 10); });
                    other.start();
                    other.join();
                  }},
        FatalCase{"NullTimer", [] { vuno_event_loop_timer_is_running(nullptr); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
