// The simulation as a whole: identical traces over repeated runs, halts
// (kernel assertions, deadlock) and the livelock report.
#include <gtest/gtest.h>

#include "device_test.h"
#include "portable.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

// Tasks at three priorities, time slicing, delays and an interrupt that
// wakes a task from a device event.
void scenario(Tasks &tasks, int variant) {
  // Static, so the interrupt handler below can use it without a capture; it has to be set before
  // the first event fires.
  static TaskHandle_t waiter;
  waiter = tasks.spawn("Waiter", 14, [] {
    for (int i = 0; i < 20; i++) ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
  });
  // Level 8 is less urgent than the kernel's mask at level 5, so critical sections hold this line
  // off, which the FromISR calls in the handler rely on.
  set_irq(kIrqA, 8, [] {
    BaseType_t woken = pdFALSE;
    vTaskNotifyGiveFromISR(waiter, &woken);
    portYIELD_FROM_ISR(woken);
  });
  for (int k = 0; k < 3; k++) {
    tasks.spawn("Worker", 6, [k, variant] {
      for (int i = 0; i < 5; i++) {
        // The workers spin 0.3, 0.6 and 0.9 ms a round; variant adds nanoseconds, so 1000 shifts
        // each round by 1 us and must change the trace.
        spin_ns(300000 * (k + 1) + variant);
        vTaskDelay((TickType_t)(k + 1));
      }
    });
  }
  for (int i = 0; i < 20; i++) {
    // Events come every 0.7 ms, from 0.7 to 14 ms, out of step with the 1 ms tick. There are 20,
    // one for each take in Waiter.
    vcore_event_after(700000u * (i + 1), [](void *) { vcore_irq_set_pending(kIrqA); }, nullptr);
  }
  // Outlasts the last event at 14 ms and the slowest worker, which needs five rounds of 0.9 ms
  // work and 3 ticks of delay plus the time others hold the core.
  vTaskDelay(40);
}

device_test::Result run_scenario(int variant) {
  Tasks tasks;
  device_test::Options o;
  // Hash and count do not depend on kept records, so none are stored.
  o.trace_keep = 0;
  return device_test::run([&] { scenario(tasks, variant); }, o);
}

TEST(Determinism, SameScenarioGivesTheSameTraceHashEveryRun) {
  const auto first = run_scenario(0);
  const auto second = run_scenario(0);
  const auto third = run_scenario(0);
  ASSERT_FALSE(first.halted) << first.halt_reason;
  // Guards against a pass on traces that are equal only because they are almost empty.
  EXPECT_GT(first.trace_count, 100u);
  EXPECT_EQ(first.trace_hash, second.trace_hash);
  EXPECT_EQ(first.trace_hash, third.trace_hash);
  EXPECT_EQ(first.trace_count, second.trace_count);
  EXPECT_EQ(first.end_ns, second.end_ns);
  // A different scenario is told apart.
  EXPECT_NE(run_scenario(1000).trace_hash, first.trace_hash);
}

// Each switch is recorded with the task switched out and the task switched
// in: the chain of records follows the core from task to task.
TEST(Trace, RecordsEachSwitchWithTheTasksOnEitherSide) {
  Tasks tasks;
  device_test::Options o;
  o.trace_keep = 4096;
  std::vector<vcore_trace_record> switches;
  UBaseType_t ping_number = 0, pong_number = 0;
  auto r = device_test::run([&] {
    // Ping gives to pong in its first step, so it must not run until the second spawn has set that
    // handle.
    static TaskHandle_t ping, pong;
    ping = tasks.spawn("Ping", 10, [] {
      for (int i = 0; i < 5; i++) {
        xTaskNotifyGive(pong);
        ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
      }
    });
    pong = tasks.spawn("Pong", 10, [] {
      for (int i = 0; i < 5; i++) {
        ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
        xTaskNotifyGive(ping);
      }
    });
    ping_number = uxTaskGetTaskNumber(ping);
    pong_number = uxTaskGetTaskNumber(pong);
    vTaskDelay(10);
    uint32_t n = 0;
    const vcore_trace_record *records = vcore_trace_records(&n);
    for (uint32_t i = 0; i < n; i++)
      if (records[i].kind == VCORE_TRACE_SWITCH) switches.push_back(records[i]);
  }, o);
  ASSERT_FALSE(r.halted) << r.halt_reason;
  ASSERT_GE(switches.size(), 10u);
  unsigned ping_in = 0, pong_in = 0;
  // Starts at 1 because the first switch has no predecessor to be compared with.
  for (size_t i = 1; i < switches.size(); i++) {
    EXPECT_EQ(switches[i].a, switches[i - 1].b) << "switch " << i;
    EXPECT_NE(switches[i].a, switches[i].b) << "switch " << i;
  }
  for (const vcore_trace_record &s : switches) {
    ping_in += s.b == ping_number;
    pong_in += s.b == pong_number;
  }
  // When Ping starts first, it is switched in 6 times: its start and five wakes. Pong's first take
  // finds a notification waiting, so it gets 5: its start and four wakes.
  EXPECT_GE(ping_in, 5u);
  EXPECT_GE(pong_in, 5u);
}

TEST(Halt, KernelAssertionHaltsWithFreeRtosAssertAndCallsTheHook) {
  static int hook_calls = 0;
  auto r = device_test::run([] {
    vPortSetAssertHook([](const char *, int) { hook_calls++; });
    vTaskSuspendAll();
    vTaskDelay(1);  // delaying with the scheduler suspended is a kernel assertion
    ADD_FAILURE() << "the halted task must not continue";
  });
  // The hook outlasts the run, so it is removed before other tests can trigger it.
  vPortSetAssertHook(nullptr);
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.halt_reason, "FreeRTOS Assert");
  EXPECT_EQ(hook_calls, 1);
}

TEST(Halt, EveryTaskWaitingForeverIsReportedAsDeadlock) {
  auto r = device_test::run([] {
    // The wait has no time-out, and the test sets up no other task, interrupt or event to end it.
    ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
    ADD_FAILURE() << "nothing can wake the body";
  });
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.halt_reason, "deadlock: every task waits forever");
}

TEST(Halt, HaltFreezesEveryTask) {
  Tasks tasks;
  int other_runs = 0;
  auto r = device_test::run([&] {
    tasks.spawn("Other", 5, [&] {
      for (;;) {
        other_runs++;
        vTaskDelay(1);
      }
    });
    vTaskDelay(3);
    vcore_halt("stop here");
  });
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.halt_reason, "stop here");
  // Other runs at the start and after ticks 1 and 2. At tick 3 the body, which has the higher
  // priority, goes first and halts, so a fourth run would mean the freeze failed.
  EXPECT_EQ(other_runs, 3);
  EXPECT_EQ(r.end_ns / 1000000u, 3u);
}

TEST(LivelockDeathTest, CodeThatNeverReachesASimulationPointIsReportedByTaskName) {
  // This style starts the test program afresh for the child instead of carrying on from a bare
  // fork, which matters once threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vcore_set_livelock_timeout_ms(300);
        Tasks tasks;
        device_test::run([&] {
          tasks.spawn("Spinner", 12, [] {
            // Volatile forces a read on each pass; without it the compiler could assume the empty
            // loop ends.
            volatile int forever = 1;
            while (forever) {
            }
          });
        });
      },
      ::testing::ExitedWithCode(VCORE_LIVELOCK_EXIT_CODE), "livelock: \"Spinner\" reached no simulation point");
}

TEST(LivelockDeathTest, KernelCallsThatLetNoTimePassAreReportedToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        vcore_set_livelock_timeout_ms(300);
        Tasks tasks;
        device_test::run([&] {
          // Alone at the top priority in use here, Poller gets the core straight back from each
          // yield, so the body never runs again.
          tasks.spawn("Poller", 12, [] {
            for (;;) taskYIELD();  // waits for a tick that fast mode never brings
          });
        });
      },
      ::testing::ExitedWithCode(VCORE_LIVELOCK_EXIT_CODE),
      "livelock: \"Poller\" kept running without virtual time passing");
}

}  // namespace
