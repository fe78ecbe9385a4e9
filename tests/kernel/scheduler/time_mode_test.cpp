// Time modes and outside input: input posted from a host thread enters at
// a simulation point, stamped in virtual time; real mode keeps virtual
// time behind the host clock and still runs the same code.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "cm4.h"
#include "device_test.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

// Interrupt A (level 8) notifies the task that calls this, switching to it
// at the handler's end when it is the more urgent.
void irq_a_wakes_this_task() {
  const TaskHandle_t task = xTaskGetCurrentTaskHandle();
  set_irq(kIrqA, 8, [task] {
    BaseType_t woken = pdFALSE;
    vTaskNotifyGiveFromISR(task, &woken);
    portYIELD_FROM_ISR(woken);
  });
}

class OutsideInput : public ::testing::TestWithParam<vcore_time_mode> {};

TEST_P(OutsideInput, WakesAnIdleCoreThroughTheInbox) {
  uint64_t blocked_at = 0, woke_at = 0, host_ns_at_wake = 0;
  std::thread outside;
  device_test::Options o;
  o.time_mode = GetParam();
  o.setup = [&] {
    vcore_set_halt_on_deadlock(false);  // input will come
    outside = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      vcore_inbox_post([](void *) { vcore_irq_set_pending(kIrqA); }, nullptr);
    });
  };
  const auto host_start = std::chrono::steady_clock::now();
  auto r = device_test::run(
      [&] {
        irq_a_wakes_this_task();
        blocked_at = vcore_now_ns();
        EXPECT_EQ(ulTaskNotifyTake(pdTRUE, portMAX_DELAY), 1u);
        woke_at = vcore_now_ns();
        host_ns_at_wake = (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - host_start)
                              .count();
      },
      o);
  outside.join();
  EXPECT_FALSE(r.halted) << r.halt_reason;
  if (GetParam() == VCORE_TIME_FAST) {
    // No task waited for a time: time stood still until the input came.
    EXPECT_EQ(woke_at, blocked_at);
  } else {
    // Virtual time waits for the host clock and is never ahead of it.
    EXPECT_GT(woke_at, blocked_at);
    EXPECT_LE(woke_at, host_ns_at_wake);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, OutsideInput, ::testing::Values(VCORE_TIME_FAST, VCORE_TIME_REAL),
                         [](const ::testing::TestParamInfo<vcore_time_mode> &i) {
                           return std::string(i.param == VCORE_TIME_FAST ? "fast" : "real");
                         });

TEST(DeviceEvents, IdleJumpsToTheNextEventAndEventsRunInOrder) {
  static std::vector<int> order;
  order.clear();
  uint64_t woke_ns = 0;
  TickType_t woke_tick = 0;
  auto r = device_test::run([&] {
    irq_a_wakes_this_task();
    vcore_event_at(2500000, [](void *) { order.push_back(1); }, nullptr);
    vcore_event_at(2500000, [](void *) { order.push_back(2); vcore_irq_set_pending(kIrqA); }, nullptr);
    const vcore_event_id cancelled = vcore_event_at(1000000, [](void *) { order.push_back(99); }, nullptr);
    EXPECT_TRUE(vcore_event_cancel(cancelled));
    EXPECT_FALSE(vcore_event_cancel(cancelled));
    ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
    woke_ns = vcore_now_ns();
    woke_tick = xTaskGetTickCount();
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(woke_ns, 2500000u);
  EXPECT_EQ(woke_tick, 2u);
}

// The idle core skips the ticks before the next event and re-arms SysTick
// for the first one at or after it. When that tick falls on the event's own
// instant, the event (scheduled first) runs first, as with any two events
// due together: it finds the tick not yet pending.
TEST(DeviceEvents, AnEventOnTheInstantOfTheTickAfterASkipRunsBeforeTheTick) {
  static bool tick_pending_in_event;
  tick_pending_in_event = true;
  TickType_t woke_tick = 0;
  uint64_t woke_ns = 0;
  auto r = device_test::run([&] {
    irq_a_wakes_this_task();
    const TickType_t start = xTaskGetTickCount();
    // Restarting the counter puts the ticks at known instants: every 1 ms
    // from now.
    mmio_write32(CM4_SYSTICK_VAL, 0);
    static uint64_t restarted_ns;
    restarted_ns = vcore_now_ns();
    vcore_event_at(restarted_ns + 5000000,
                   [](void *) {
                     tick_pending_in_event = (mmio_read32(CM4_SCB_ICSR) & CM4_SCB_ICSR_PENDSTSET) != 0;
                     vcore_irq_set_pending(kIrqA);
                   },
                   nullptr);
    ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
    woke_tick = xTaskGetTickCount() - start;
    woke_ns = vcore_now_ns() - restarted_ns;
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_FALSE(tick_pending_in_event);
  EXPECT_EQ(woke_tick, 5u);  // four skipped, the fifth taken
  EXPECT_GE(woke_ns, 5000000u);
  EXPECT_LT(woke_ns, 5001000u);
}

// The other way round: an event scheduled for the instant of a tick that
// was armed before it runs after the tick, and finds it pending.
TEST(DeviceEvents, AnEventScheduledAfterTheTickWasArmedForItsInstantRunsAfterIt) {
  static bool tick_pending_in_event;
  tick_pending_in_event = false;
  auto r = device_test::run([&] {
    irq_a_wakes_this_task();
    mmio_write32(CM4_SYSTICK_VAL, 0);  // the next tick 1 ms from now, armed now
    vcore_event_at(vcore_now_ns() + 1000000,
                   [](void *) {
                     tick_pending_in_event = (mmio_read32(CM4_SCB_ICSR) & CM4_SCB_ICSR_PENDSTSET) != 0;
                     vcore_irq_set_pending(kIrqA);
                   },
                   nullptr);
    ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_TRUE(tick_pending_in_event);
}

// An event that raises an interrupt and reaches a simulation point (as the
// SysTick event does) finishes before the interrupt is taken: a task the
// handler switches to runs after the event, never inside it, where the
// events behind it could not run until the interrupted context resumed.
TEST(DeviceEvents, AnInterruptRaisedInsideAnEventIsTakenAfterIt) {
  static std::vector<int> order;
  static std::vector<int> seen_by_task;
  order.clear();
  seen_by_task.clear();
  auto r = device_test::run([&] {
    irq_a_wakes_this_task();
    vcore_event_at(2000000,
                   [](void *) {
                     order.push_back(1);
                     vcore_irq_set_pending(kIrqA);
                     vcore_sim_point();
                     order.push_back(2);
                   },
                   nullptr);
    ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
    seen_by_task = order;
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(seen_by_task, (std::vector<int>{1, 2}));
}

// Hundreds pending at once (the queue's table grows twice), times with many
// ties, a third cancelled, and the ids of events that already ran cancelled
// again once their slots hold newer events: the rest run by time, ties in
// the order scheduled, and a stale id cancels nothing.
TEST(DeviceEvents, ManyPendingRunInTimeThenScheduleOrderAndStaleIdsCancelNothing) {
  struct Planned {
    uint64_t at_ns;
    int index;
  };
  static std::vector<int> ran;
  ran.clear();
  std::vector<Planned> expected;
  int stale_cancelled = 0;
  auto r = device_test::run([&] {
    // Events that run at once, leaving their ids stale.
    std::vector<vcore_event_id> stale;
    for (int i = 0; i < 40; ++i) stale.push_back(vcore_event_after(0, [](void *) {}, nullptr));
    vTaskDelay(1);
    const uint64_t base = vcore_now_ns() + 1000;
    uint32_t x = 12345;
    std::vector<vcore_event_id> ids;
    for (int i = 0; i < 300; ++i) {
      x = x * 1103515245u + 12345u;
      const uint64_t at = base + ((x >> 16) % 50) * 1000;  // 50 distinct times
      ids.push_back(vcore_event_at(at, [](void *p) { ran.push_back((int)(intptr_t)p); }, (void *)(intptr_t)i));
      if (i % 3 == 1) {
        EXPECT_TRUE(vcore_event_cancel(ids.back()));
      } else {
        expected.push_back({at, i});
      }
      for (vcore_event_id id : stale) stale_cancelled += vcore_event_cancel(id) ? 1 : 0;
    }
    for (int i = 1; i < 300; i += 3) EXPECT_FALSE(vcore_event_cancel(ids[i]));
    vTaskDelay(2);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(stale_cancelled, 0);
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Planned &a, const Planned &b) { return a.at_ns < b.at_ns; });
  std::vector<int> want;
  for (const Planned &p : expected) want.push_back(p.index);
  EXPECT_EQ(ran, want);
}

TEST(RealTime, DelaysLastAtLeastTheirTicks) {
  TickType_t elapsed = 0;
  device_test::Options o;
  o.time_mode = VCORE_TIME_REAL;
  auto r = device_test::run(
      [&] {
        const TickType_t t0 = xTaskGetTickCount();
        vTaskDelay(3);
        elapsed = xTaskGetTickCount() - t0;
      },
      o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // A loaded host may let a further tick pass before the task reads the count.
  EXPECT_GE(elapsed, 3u);
  EXPECT_GE(r.end_ns, 3000000u);
}

// The host takes the core thread off its CPU (or runs a slow build) while
// the device is inside a critical section that keeps reaching simulation
// points: that host time is no virtual time, so no SysTick falls due while
// the tick cannot be taken, and the tick count keeps up with virtual time.
TEST(RealTime, AHostStallInsideACriticalSectionLosesNoTick) {
  TickType_t ticks = 0;
  uint64_t elapsed_ns = 0;
  device_test::Options o;
  o.time_mode = VCORE_TIME_REAL;
  auto r = device_test::run(
      [&] {
        vTaskDelay(1);  // just after a tick
        const TickType_t t0 = xTaskGetTickCount();
        const uint64_t ns0 = vcore_now_ns();
        taskENTER_CRITICAL();
        for (int i = 0; i < 8; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          cm4_dsb();  // a simulation point inside the section
        }
        taskEXIT_CRITICAL();
        vTaskDelay(3);
        ticks = xTaskGetTickCount() - t0;
        elapsed_ns = vcore_now_ns() - ns0;
      },
      o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // Every millisecond of virtual time that passed brought its tick.
  EXPECT_EQ(ticks, (elapsed_ns + 500000u) / 1000000u);
  EXPECT_GE(ticks, 3u);
}

TEST(RealTime, EventsFasterThanTheHostCanSleepRunAtTheirOwnTimes) {
  // A device chain of 2000 events 1 µs apart (a fast serial line): each
  // runs at its scheduled virtual time, however late the host wakes, and
  // the chain ends 2 ms of virtual time after it began.
  struct Chain {
    uint64_t next_ns = 0;
    int left = 2000;
    int late = 0;
  };
  static Chain chain;
  chain = Chain{};
  static uint64_t done_ns;
  done_ns = 0;
  device_test::Options o;
  o.time_mode = VCORE_TIME_REAL;
  auto r = device_test::run(
      [&] {
        chain.next_ns = vcore_now_ns() + 1000;
        const uint64_t start = chain.next_ns - 1000;
        vcore_event_at(chain.next_ns, [](void *) {
          struct Step {
            static void run(void *) {
              if (vcore_now_ns() != chain.next_ns) chain.late++;
              if (--chain.left == 0) {
                done_ns = vcore_now_ns();
                return;
              }
              chain.next_ns += 1000;
              vcore_event_at(chain.next_ns, run, nullptr);
            }
          };
          Step::run(nullptr);
        }, nullptr);
        while (done_ns == 0) vTaskDelay(1);
        EXPECT_EQ(done_ns - start, 2000u * 1000u);
      },
      o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(chain.left, 0);
  EXPECT_EQ(chain.late, 0);
}

// The host stalls the core (here 5 ms inside a task, which is no virtual
// time), so the core is late against the host's clock; a chain of 2000
// events 1 µs apart then falls wholly into time the host has already
// passed. The core runs it through without a single wait on the host: a
// wait until a moment already past would cost a system call per event
// and leave the late core later still (a busy line, a loaded machine).
TEST(RealTime, ALateCoreRunsTheEventsItOwesWithoutWaitingOnTheHost) {
  struct Chain {
    uint64_t next_ns = 0;
    int left = 2000;
    int late = 0;
    uint64_t waits_at_end = 0;
  };
  static Chain chain;
  chain = Chain{};
  uint64_t waits_at_start = 0;
  device_test::Options o;
  o.time_mode = VCORE_TIME_REAL;
  auto r = device_test::run(
      [&] {
        vTaskDelay(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waits_at_start = vcore_host_waits();
        chain.next_ns = vcore_now_ns() + 1000;
        vcore_event_at(chain.next_ns, [](void *) {
          struct Step {
            static void run(void *) {
              if (vcore_now_ns() != chain.next_ns) chain.late++;
              if (--chain.left == 0) {
                chain.waits_at_end = vcore_host_waits();
                return;
              }
              chain.next_ns += 1000;
              vcore_event_at(chain.next_ns, run, nullptr);
            }
          };
          Step::run(nullptr);
        }, nullptr);
        while (chain.left > 0) vTaskDelay(1);
      },
      o);
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(chain.left, 0);
  EXPECT_EQ(chain.late, 0);
  EXPECT_EQ(chain.waits_at_end, waits_at_start);
}

// Every context runs on the core's own host thread: another host thread
// sees no running context, and its halt stops the run at the running
// task's next simulation point instead of parking the caller.
TEST(OutsideThreads, SeeNoContextAndHaltTheRunAtItsNextPoint) {
  static std::atomic<bool> task_running;
  static std::atomic<int> outside_saw_context;
  task_running = false;
  outside_saw_context = -1;
  std::thread outside;
  device_test::Options o;
  o.setup = [&] {
    outside = std::thread([] {
      while (!task_running.load()) std::this_thread::yield();
      outside_saw_context = vcore_context_current() != nullptr ? 1 : 0;
      vcore_halt("halted from outside");
    });
  };
  bool task_saw_context = false;
  auto r = device_test::run(
      [&] {
        task_saw_context = vcore_context_current() != nullptr;
        task_running = true;
        for (;;) cm4_dsb();  // simulation points, until the halt parks this task
      },
      o);
  outside.join();
  EXPECT_TRUE(task_saw_context);
  EXPECT_EQ(outside_saw_context.load(), 0);
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.halt_reason, "halted from outside");
}

}  // namespace
