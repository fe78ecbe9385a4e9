// Scheduling conformance: preemption and time-slice order, delays in ticks,
// deferred switches, pended ticks, suspension, priorities and time-outs.
#include <gtest/gtest.h>

#include "device_test.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

// --- Preemption order ---------------------------------------------------------

struct OrderCase {
  const char *what;
  std::vector<UBaseType_t> priorities;  // created in this order by the body (priority 20), which then sleeps
  std::vector<int> expected;            // indexes of the tasks in the order they first run
};
void PrintTo(const OrderCase &c, std::ostream *os) { *os << c.what; }

class PreemptionOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PreemptionOrder, HighestReadyRunsFirstEqualsInCreationOrder) {
  const OrderCase &c = GetParam();
  Tasks tasks;
  std::vector<int> ran;
  device_test::Options opt;
  // The body has to outrank every priority in the table (15 at most); otherwise a spawned task
  // would preempt it before the others exist.
  opt.priority = 20;
  auto r = device_test::run(
      [&] {
        for (size_t i = 0; i < c.priorities.size(); i++) {
          tasks.spawn("T", c.priorities[i], [&ran, i] { ran.push_back((int)i); });
        }
        EXPECT_TRUE(ran.empty());  // all below the body: none ran yet
        // Sleeping hands the processor to the spawned tasks, which each record their index and
        // return.
        vTaskDelay(2);
      },
      opt);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(ran, c.expected);
  // Every spawned task has deleted itself by now, so the task count is back where it started.
  EXPECT_EQ(r.tasks_after, r.tasks_before);
}

// In "mixed", tasks 1 and 3 share priority 15 and run first in creation order, then 0 and 2 at
// priority 5, which gives 1, 3, 0, 2.
INSTANTIATE_TEST_SUITE_P(Table, PreemptionOrder,
                         ::testing::Values(OrderCase{"ascending", {10, 11, 12}, {2, 1, 0}},
                                           OrderCase{"descending", {12, 11, 10}, {0, 1, 2}},
                                           OrderCase{"equal", {10, 10, 10}, {0, 1, 2}},
                                           OrderCase{"mixed", {5, 15, 5, 15}, {1, 3, 0, 2}}));

TEST(Preemption, CreatingOrWakingAHigherTaskSwitchesAtOnce) {
  Tasks tasks;
  Log log;
  auto r = device_test::run([&] {
    // The body runs at the default priority 10, so High at 12 preempts it twice: inside spawn,
    // until it blocks in the take, and inside xTaskNotifyGive, before the body can log its next
    // line.
    TaskHandle_t high = tasks.spawn("High", 12, [&] {
      log.push_back("high starts");
      ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
      log.push_back("high woken");
    });
    log.push_back("body after create");
    xTaskNotifyGive(high);
    log.push_back("body after notify");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"high starts", "body after create", "high woken", "body after notify"}));
}

// --- Time slicing --------------------------------------------------------------

TEST(TimeSlicing, EqualPrioritiesTakeTurnsEveryTick) {
  Tasks tasks;
  std::vector<std::pair<char, TickType_t>> slices;  // (task, tick) at each change of task
  char last = 0;
  auto r = device_test::run([&] {
    const TickType_t start = xTaskGetTickCount();
    for (char id : {'A', 'B', 'C'}) {
      tasks.spawn("Spin", 5, [&, id] {
        // Unsigned subtraction gives the ticks since the start. All three spinners stop once six
        // have passed, which bounds the list at two slices each.
        while (xTaskGetTickCount() - start < 6) {
          // The spinners share last, so an entry is added only when a different task has taken
          // over, not on each pass of the loop.
          if (last != id) {
            last = id;
            slices.push_back({id, xTaskGetTickCount() - start});
          }
          // 10 us is a hundredth of a tick, so a spinner checks often enough to record its slice
          // within the tick in which it began.
          spin_ns(10000);
        }
      });
    }
    // The spinners at 5 cannot run while the body at 10 is awake. Ten ticks of sleep outlast their
    // six, so all of them finish before the run ends.
    vTaskDelay(10);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // The body sleeps from tick 0; the spinners share ticks 0..5 in turn.
  const std::vector<std::pair<char, TickType_t>> expected{{'A', 0}, {'B', 1}, {'C', 2}, {'A', 3}, {'B', 4}, {'C', 5}};
  EXPECT_EQ(slices, expected);
}

TEST(TimeSlicing, YieldHandsOverToTheNextEqualTask) {
  Tasks tasks;
  Log log;
  auto r = device_test::run([&] {
    for (const char *name : {"A", "B"}) {
      tasks.spawn(name, 5, [&log, name] {
        for (int i = 0; i < 2; i++) {
          log.push_back(name);
          taskYIELD();
        }
      });
    }
    // Both tasks first run when the body sleeps and finish within this one tick, so the
    // alternation comes from taskYIELD and not from time slicing. Without the yields the log would
    // read A, A, B, B.
    vTaskDelay(1);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"A", "B", "A", "B"}));
}

// --- Delays ------------------------------------------------------------------

class DelayTicks : public ::testing::TestWithParam<TickType_t> {};

TEST_P(DelayTicks, SleepsExactlyThatManyTicks) {
  const TickType_t ticks = GetParam();
  TickType_t elapsed = 0;
  uint64_t elapsed_ns = 0;
  auto r = device_test::run([&] {
    // A delay counts tick boundaries, so one begun in mid-tick would last up to a tick less than
    // its nominal time and the nanosecond check below would fail.
    vTaskDelay(1);  // start right at a tick
    const TickType_t t0 = xTaskGetTickCount();
    const uint64_t ns0 = vcore_now_ns();
    vTaskDelay(ticks);
    elapsed = xTaskGetTickCount() - t0;
    elapsed_ns = vcore_now_ns() - ns0;
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(elapsed, ticks);
  // The division drops the fraction of a millisecond that the code around the sleep may add.
  EXPECT_EQ(elapsed_ns / 1000000u, (uint64_t)ticks);  // whole milliseconds of virtual time
}

// A delay of 0 must return within the same tick, while 60000 covers a full minute of virtual time.
INSTANTIATE_TEST_SUITE_P(Table, DelayTicks, ::testing::Values(0u, 1u, 2u, 7u, 1000u, 60000u));

TEST(Delay, DelayUntilKeepsAFixedPeriodDespiteWork) {
  std::vector<TickType_t> wakes;
  auto r = device_test::run([&] {
    TickType_t last = xTaskGetTickCount();
    for (int i = 0; i < 4; i++) {
      spin_ns(1500000);  // 1.5 ticks of work
      // The call advances last by exactly 5 and does not set it to the current tick. Work that
      // ends 1.5 ticks after a wake at 5 therefore still leads to a wake at 10, where a plain
      // vTaskDelay(5) would drift.
      EXPECT_TRUE(xTaskDelayUntil(&last, 5));
      wakes.push_back(xTaskGetTickCount());
    }
    // A period already over returns at once with pdFALSE.
    spin_ns(7000000);
    // The last wake was at tick 20, so the next is due at 25. Seven milliseconds of work carry the
    // count to 27, and there is nothing left to wait for.
    EXPECT_FALSE(xTaskDelayUntil(&last, 5));
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(wakes, (std::vector<TickType_t>{5, 10, 15, 20}));
}

TEST(Delay, LongIdleSkipsTicksInOneStep) {
  uint32_t tick_interrupts = 0;
  auto r = device_test::run(
      [&] {
        const uint32_t before = vcore_trace_count();
        vTaskDelay(5000);
        EXPECT_EQ(xTaskGetTickCount(), 5000u);
        // This is the number of trace records added during the sleep, used as a measure of how
        // often the simulated core was active.
        tick_interrupts = vcore_trace_count() - before;
      },
      [] {
        device_test::Options o;
        o.trace_keep = 0;
        return o;
      }());
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_LT(tick_interrupts, 50u);  // a handful of records, not 5000 ticks
}

TEST(Delay, WakeUpOnTheLastTickBeforeTheWrap) {
  // A wake-up at tick 0xFFFFFFFF equals portMAX_DELAY; the idle task must
  // still see it as a deadline rather than as "nothing waits".
  TickType_t woke_at = 0;
  auto r = device_test::run([&] {
    // Moves the count straight to 0xFFFFFFF0 without waiting. vTaskStepTick must not pass a
    // pending wake-up, so this comes before the test puts anything to sleep.
    vTaskStepTick(0xFFFFFFF0u - xTaskGetTickCount());
    // The difference is 15 ticks, which puts the wake-up exactly on the highest tick value.
    vTaskDelay(0xFFFFFFFFu - xTaskGetTickCount());
    woke_at = xTaskGetTickCount();
    vTaskDelay(3);  // and on across the wrap
    // 0xFFFFFFFF plus 3 wraps to 2 in 32 bits.
    EXPECT_EQ(xTaskGetTickCount(), 2u);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(woke_at, 0xFFFFFFFFu);
}

// --- Deferred switches ----------------------------------------------------------

enum class Guard { CriticalSection, SchedulerSuspended, SuspendedInsideCritical };
void PrintTo(Guard g, std::ostream *os) {
  *os << (g == Guard::CriticalSection ? "critical" : g == Guard::SchedulerSuspended ? "suspended" : "both");
}

class DeferredSwitch : public ::testing::TestWithParam<Guard> {};

// High at 12 is blocked in its take before the guard is entered. The notification makes it ready,
// yet each guard has to hold the switch back until its outermost end, so all three variants give
// the same log.
TEST_P(DeferredSwitch, WokenHigherTaskRunsOnlyWhenTheGuardEnds) {
  Tasks tasks;
  Log log;
  auto r = device_test::run([&] {
    TaskHandle_t high = tasks.spawn("High", 12, [&] {
      ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
      log.push_back("high");
    });
    if (GetParam() == Guard::CriticalSection) {
      taskENTER_CRITICAL();
      taskENTER_CRITICAL();  // nested
      xTaskNotifyGive(high);
      log.push_back("inside");
      // Critical sections nest by count: this exit leaves one level open, so interrupts stay
      // masked and High cannot run yet.
      taskEXIT_CRITICAL();
      log.push_back("inner exit");
      taskEXIT_CRITICAL();
    } else if (GetParam() == Guard::SuspendedInsideCritical) {
      taskENTER_CRITICAL();
      vTaskSuspendAll();  // allowed inside a critical section
      xTaskNotifyGive(high);
      log.push_back("inside");
      // Resuming the scheduler requests the switch and reports pdTRUE, but the switch is an
      // interrupt that the critical section still masks. High therefore logs only after
      // taskEXIT_CRITICAL, behind "inner exit".
      EXPECT_TRUE(xTaskResumeAll());  // the switch is due but waits for the section's end
      log.push_back("inner exit");
      taskEXIT_CRITICAL();
    } else {
      vTaskSuspendAll();
      vTaskSuspendAll();
      xTaskNotifyGive(high);
      log.push_back("inside");
      // The inner resume only lowers the nesting count and returns pdFALSE. The outer one makes
      // High ready and switches to it before "after" is logged.
      EXPECT_FALSE(xTaskResumeAll());
      log.push_back("inner exit");
      EXPECT_TRUE(xTaskResumeAll());
    }
    log.push_back("after");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"inside", "inner exit", "high", "after"}));
}

INSTANTIATE_TEST_SUITE_P(Table, DeferredSwitch,
                         ::testing::Values(Guard::CriticalSection, Guard::SchedulerSuspended,
                                           Guard::SuspendedInsideCritical));

TEST(SchedulerSuspension, TicksArePendedAndAppliedOnResume) {
  Tasks tasks;
  TickType_t woke_at = 0;
  auto r = device_test::run([&] {
    // The sleeper outranks the body, so it has started and is waiting for tick 2 before the
    // scheduler is suspended.
    tasks.spawn("Sleeper", 12, [&] {
      vTaskDelay(2);
      woke_at = xTaskGetTickCount();
    });
    vTaskSuspendAll();
    EXPECT_EQ(xTaskGetSchedulerState(), taskSCHEDULER_SUSPENDED);
    spin_ns(3500000);  // three ticks arrive while suspended
    // Pended ticks do not show in the tick count until the scheduler resumes, so code that polls
    // the count while suspended would never see it move.
    EXPECT_EQ(xTaskGetTickCount(), 0u);
    EXPECT_EQ(woke_at, 0u);
    EXPECT_TRUE(xTaskResumeAll());  // the sleeper's wake was among them
    EXPECT_EQ(xTaskGetTickCount(), 3u);
    EXPECT_EQ(xTaskGetSchedulerState(), taskSCHEDULER_RUNNING);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // The sleeper was due at tick 2 but reads 3, because all the pended ticks are applied before the
  // switch to it.
  EXPECT_EQ(woke_at, 3u);
}

// --- Suspend, resume, priorities -------------------------------------------------

TEST(SuspendResume, SuspendedTaskRunsOnlyAfterResume) {
  Tasks tasks;
  int runs = 0;
  auto r = device_test::run([&] {
    TaskHandle_t t = tasks.spawn("Worker", 12, [&] {
      for (;;) {
        runs++;
        vTaskSuspend(nullptr);
      }
    });
    // The worker at 12 preempts the body on creation, counts its first run and suspends itself
    // before spawn returns.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(eTaskGetState(t), eSuspended);
    // Passing time must not wake a suspended task; only vTaskResume does, and it preempts the body
    // at once, so runs is already 2 when it returns.
    vTaskDelay(5);
    EXPECT_EQ(runs, 1);
    vTaskResume(t);
    EXPECT_EQ(runs, 2);
    // The worker loops forever and never deletes itself, so the body has to remove it for the task
    // counts below to match.
    vTaskDelete(t);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(r.tasks_after, r.tasks_before);
}

TEST(Priorities, RaisingAReadyTaskAboveTheCallerPreempts) {
  Tasks tasks;
  Log log;
  auto r = device_test::run([&] {
    TaskHandle_t t = tasks.spawn("Low", 5, [&] { log.push_back("low"); });
    EXPECT_EQ(uxTaskPriorityGet(t), 5u);
    // Raised from 5 to 11, the task passes the body at 10 and runs to its end inside this call,
    // which is why "low" comes before "body".
    vTaskPrioritySet(t, 11);
    log.push_back("body");
    EXPECT_EQ(uxTaskPriorityGet(nullptr), 10u);
    vTaskPrioritySet(nullptr, 40);  // capped
    EXPECT_EQ(uxTaskPriorityGet(nullptr), (UBaseType_t)configMAX_PRIORITIES - 1);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"low", "body"}));
}

// --- Time-outs -------------------------------------------------------------------

struct TimeoutCase {
  TickType_t wait;
  TickType_t pass;  // ticks passing before the check
  BaseType_t timed_out;
  // What xTaskCheckForTimeOut leaves in the wait variable: the ticks still to go, or 0 once
  // expired.
  TickType_t left;
};
void PrintTo(const TimeoutCase &c, std::ostream *os) { *os << "wait_" << c.wait << "_pass_" << c.pass; }

class TimeOut : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(TimeOut, CheckReportsExpiryAndRemainingTicks) {
  const TimeoutCase c = GetParam();
  auto r = device_test::run([&] {
    TimeOut_t t;
    TickType_t wait = c.wait;
    vTaskSetTimeOutState(&t);
    vTaskDelay(c.pass);
    // The call also rewrites wait in place, so a caller can block again for just the remainder: 10
    // ticks with 3 gone leaves 7.
    EXPECT_EQ(xTaskCheckForTimeOut(&t, &wait), c.timed_out);
    EXPECT_EQ(wait, c.left);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

// Exactly 10 ticks of a 10-tick wait already count as expired, and a wait of 0 expires at once.
// portMAX_DELAY means no limit, so it is neither expired nor reduced after 50 ticks.
INSTANTIATE_TEST_SUITE_P(Table, TimeOut,
                         ::testing::Values(TimeoutCase{10, 3, pdFALSE, 7}, TimeoutCase{10, 10, pdTRUE, 0},
                                           TimeoutCase{10, 12, pdTRUE, 0}, TimeoutCase{0, 0, pdTRUE, 0},
                                           TimeoutCase{portMAX_DELAY, 50, pdFALSE, portMAX_DELAY}));

// --- Scheduler state before the start -----------------------------------------------

TEST(BeforeStart, CurrentTaskIsTheHighestCreatedAndCriticalSectionsLeaveInterruptsMasked) {
  // Static objects can be used by the lambdas below without a capture, which matters because a
  // task entry must convert to a plain function pointer. They also keep the stacks alive beyond
  // the main function's frame.
  static StaticTask_t tcbs[3];
  static StackType_t stacks[3][256];
  static TaskHandle_t handles[3];
  static bool masked_after_exit = false;
  // No scheduler state has the value -1, so the check at the end fails if main never ran.
  static BaseType_t state_before = -1;
  device_test::Options o;
  o.main = [] {
    state_before = xTaskGetSchedulerState();
    auto entry = [](void *) {
      // Only the task at priority 9 gets here, since it is started first and ends the run.
      EXPECT_EQ(cm4_get_basepri(), 0u);  // the start unmasks
      device_test::finish();
    };
    const UBaseType_t prio[3] = {3, 9, 6};
    for (int i = 0; i < 3; i++) {
      handles[i] = xTaskCreateStatic(entry, "T", 256, nullptr, prio[i], stacks[i], &tcbs[i]);
      // Before the start, each creation moves the current task only to a higher priority: 3 makes
      // task 0 current, 9 replaces it with task 1, and 6 changes nothing.
      EXPECT_EQ(xTaskGetCurrentTaskHandle(), handles[i == 0 ? 0 : 1]);
    }
    taskENTER_CRITICAL();
    taskEXIT_CRITICAL();
    // Leaving a critical section normally unmasks interrupts. Before the start the mask must stay,
    // so that no tick or switch arrives while the scheduler is not yet running.
    masked_after_exit = cm4_get_basepri() == configMAX_SYSCALL_INTERRUPT_PRIORITY;
    vTaskStartScheduler();
  };
  auto r = device_test::run(o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(state_before, taskSCHEDULER_NOT_STARTED);
  EXPECT_TRUE(masked_after_exit);
}

}  // namespace

namespace {

// Deleting the would-be first task before the start must not leave the
// current-task pointer on the deleted block: the next highest takes over.
TEST(BeforeStart, DeletingTheCurrentTaskMakesTheNextHighestCurrent) {
  static StaticTask_t tcbs[2];
  static StackType_t stacks[2][256];
  static bool low_ran = false;
  // The initialiser of a static runs only once per process, so a repeated test would otherwise
  // begin with the true left by the previous pass.
  low_ran = false;
  device_test::Options o;
  o.main = [] {
    // Reports a failure if the scheduler ever starts the deleted task.
    auto never = [](void *) { ADD_FAILURE() << "a deleted task ran"; };
    auto low = [](void *) {
      low_ran = true;
      device_test::finish();
    };
    TaskHandle_t high = xTaskCreateStatic(never, "High", 256, nullptr, 9, stacks[0], &tcbs[0]);
    TaskHandle_t other = xTaskCreateStatic(low, "Low", 256, nullptr, 3, stacks[1], &tcbs[1]);
    EXPECT_EQ(xTaskGetCurrentTaskHandle(), high);
    vTaskDelete(high);
    // With the task at 9 gone, the one at 3 is the only candidate left, and the start has to
    // launch it.
    EXPECT_EQ(xTaskGetCurrentTaskHandle(), other);
    vTaskStartScheduler();
  };
  auto r = device_test::run(o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // Shows that the start really entered the remaining task, beyond the handle check made before
  // it.
  EXPECT_TRUE(low_ran);
}

}  // namespace
