// Kernel interface and critical sections: the context tables, scheduler
// locking, and delays measured in virtual ticks and virtual time.
#include <gtest/gtest.h>

#include <ostream>

#include "FreeRTOS.h"
#include "cm4.h"
#include "support/sim_run.h"
#include "task.h"
#include "vcore.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

namespace {

// Runs `body` in a task and checks that it leaves the heap as it found it.
sim::Result run_balanced(const std::function<void()> &body) {
  return sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    body();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
}

struct CriticalObservation {
  __VunoCriticalInfo info;
  uint32_t basepri_inside;
  uint32_t primask_inside;
  uint32_t basepri_after;
  uint32_t primask_after;
};

CriticalObservation observe_critical_section() {
  CriticalObservation seen{};
  seen.info = __vuno_critical_enter();
  seen.basepri_inside = cm4_get_basepri();
  seen.primask_inside = cm4_get_primask();
  __vuno_critical_exit(seen.info);
  seen.basepri_after = cm4_get_basepri();
  seen.primask_after = cm4_get_primask();
  return seen;
}

struct ContextCase {
  const char *name;
  bool before_scheduler;
  void (*prepare)();  // sets up the context before the observation
  bool in_interrupt;
  void (*undo)();
  bool from_isr, kernel_running;
  uint32_t isrm, basepri_inside, primask_inside, basepri_after, primask_after;
};

// Test names and failure messages show the case by its name.
void PrintTo(const ContextCase &c, std::ostream *os) { *os << c.name; }

void nothing() {}
void mask() { cm4_disable_irq(); }
// Task creation before the start leaves BASEPRI raised (as the kernel does
// on the chip); the boot cases start from an unmasked core.
void boot_unmasked() { cm4_set_basepri(0); }
void boot_masked() {
  cm4_set_basepri(0);
  cm4_disable_irq();
}
void unmask() { cm4_enable_irq(); }
void raise_basepri() { cm4_set_basepri(0x40); }
void lower_basepri() { cm4_set_basepri(0); }
void suspend() { vTaskSuspendAll(); }
void resume() { (void)xTaskResumeAll(); }

class CriticalSection : public ::testing::TestWithParam<ContextCase> {};

TEST_P(CriticalSection, EntersAndLeavesByTheContext) {
  const ContextCase c = GetParam();
  CriticalObservation seen{};
  // In the interrupt cases the preparation runs inside the handler.
  auto observe = [&] {
    c.prepare();
    seen = observe_critical_section();
    c.undo();
  };
  auto body = [&] {
    if (c.in_interrupt) {
      sim::run_in_interrupt(observe);
    } else {
      observe();
    }
  };
  const sim::Result result = c.before_scheduler ? sim::run_before_scheduler(body) : run_balanced(body);
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(seen.info.from_isr, c.from_isr);
  EXPECT_EQ(seen.info.kernel_running, c.kernel_running);
  EXPECT_EQ(seen.info.isrm, c.isrm);
  EXPECT_EQ(seen.basepri_inside, c.basepri_inside);
  EXPECT_EQ(seen.primask_inside, c.primask_inside);
  EXPECT_EQ(seen.basepri_after, c.basepri_after);
  EXPECT_EQ(seen.primask_after, c.primask_after);
}

// name, before scheduler, prepare, in interrupt, undo, from_isr, running,
// isrm, BASEPRI inside, PRIMASK inside, BASEPRI after, PRIMASK after
INSTANTIATE_TEST_SUITE_P(
    Contexts, CriticalSection,
    ::testing::Values(ContextCase{"BeforeStart", true, boot_unmasked, false, nothing, false, false, 0, 0, 1, 0, 0},
                      ContextCase{"BeforeStartMasked", true, boot_masked, false, unmask, true, false, 0, 0x14, 1, 0, 1},
                      ContextCase{"Thread", false, nothing, false, nothing, false, true, 0, 0x14, 0, 0, 0},
                      ContextCase{"ThreadMasked", false, mask, false, unmask, true, true, 0, 0x14, 1, 0, 1},
                      ContextCase{"Interrupt", false, nothing, true, nothing, true, true, 0, 0x14, 0, 0, 0},
                      ContextCase{"InterruptBasepriRaised", false, raise_basepri, true, lower_basepri, true, true,
                                  0x40, 0x14, 0, 0x40, 0},
                      ContextCase{"SchedulerSuspended", false, suspend, false, resume, false, false, 0, 0, 1, 0, 0}),
    [](const ::testing::TestParamInfo<ContextCase> &info) { return std::string(info.param.name); });

TEST(KernelContext, IrqOrMaskedCountsPrimaskOnlyAfterStart) {
  bool main_masked = true, thread_plain = true, thread_masked = false, thread_basepri = true, interrupt = false;
  bool running_in_thread = false, running_before = true, running_suspended = true;
  sim::Result result = sim::run_before_scheduler([&] {
    cm4_disable_irq();
    main_masked = vuno_kernel_is_irq_or_masked();
    cm4_enable_irq();
    running_before = vuno_kernel_is_running();
  });
  ASSERT_FALSE(result.halted) << result.reason;
  result = run_balanced([&] {
    thread_plain = vuno_kernel_is_irq_or_masked();
    running_in_thread = vuno_kernel_is_running();
    cm4_disable_irq();
    thread_masked = vuno_kernel_is_irq_or_masked();
    cm4_enable_irq();
    cm4_set_basepri(0x14);
    thread_basepri = vuno_kernel_is_irq_or_masked();
    cm4_set_basepri(0);
    sim::run_in_interrupt([&] { interrupt = vuno_kernel_is_irq_or_masked(); });
    vTaskSuspendAll();
    running_suspended = vuno_kernel_is_running();
    (void)xTaskResumeAll();
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_FALSE(main_masked);
  EXPECT_FALSE(thread_plain);
  EXPECT_TRUE(thread_masked);
  EXPECT_FALSE(thread_basepri);
  EXPECT_TRUE(interrupt);
  EXPECT_TRUE(running_in_thread);
  EXPECT_FALSE(running_before);
  EXPECT_FALSE(running_suspended);
}

TEST(KernelLock, NestsAndRestores) {
  const sim::Result result = run_balanced([] {
    EXPECT_EQ(vuno_kernel_lock(), 0);
    EXPECT_EQ(vuno_kernel_lock(), 1);
    EXPECT_EQ(vuno_kernel_restore_lock(7), -1);
    EXPECT_EQ(vuno_kernel_restore_lock(0), 0);
    EXPECT_TRUE(vuno_kernel_is_running());
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// lock, lock, restore(1), restore(0) must leave the scheduler running: the
// inner restore keeps the state, it does not add a suspension.
TEST(KernelLock, InnerRestoreOfOneDoesNotSuspendForGood) {
  const sim::Result result = run_balanced([] {
    const int32_t outer = vuno_kernel_lock();
    const int32_t inner = vuno_kernel_lock();
    EXPECT_EQ(vuno_kernel_restore_lock(inner), 1);
    EXPECT_FALSE(vuno_kernel_is_running());
    EXPECT_EQ(vuno_kernel_restore_lock(outer), 0);
    EXPECT_TRUE(vuno_kernel_is_running());
    // restore(1) on a running scheduler suspends it again.
    EXPECT_EQ(vuno_kernel_restore_lock(1), 1);
    EXPECT_FALSE(vuno_kernel_is_running());
    EXPECT_EQ(vuno_kernel_restore_lock(0), 0);
    EXPECT_TRUE(vuno_kernel_is_running());
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(KernelLock, BeforeStartBothCallsAnswerMinusOne) {
  const sim::Result result = sim::run_before_scheduler([] {
    EXPECT_EQ(vuno_kernel_lock(), -1);
    EXPECT_EQ(vuno_kernel_restore_lock(0), -1);
    EXPECT_EQ(vuno_kernel_restore_lock(1), -1);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(KernelTime, TickIsAMillisecond) {
  const sim::Result result = run_balanced([] {
    EXPECT_EQ(vuno_kernel_get_tick_frequency(), 1000u);
    EXPECT_EQ(vuno_ms_to_ticks(1234), 1234u);
    const uint32_t before = vuno_get_tick();
    vuno_delay_tick(10);
    EXPECT_EQ(vuno_get_tick() - before, 10u);
    uint32_t in_interrupt = 0;
    sim::run_in_interrupt([&] { in_interrupt = vuno_get_tick(); });
    EXPECT_EQ(in_interrupt, vuno_get_tick());
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

// A thread sleeps one tick more than asked, so the sleep covers at least
// the full milliseconds whatever the tick's phase; 0 only yields.
struct DelayCase {
  uint32_t ms;
  uint32_t ticks;
};

void PrintTo(const DelayCase &c, std::ostream *os) { *os << "ms " << c.ms; }

class DelayMs : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayMs, InAThreadSleepsOneTickMore) {
  const DelayCase c = GetParam();
  uint32_t slept = 0;
  const sim::Result result = run_balanced([&] {
    vuno_delay_tick(1);  // start on a tick boundary
    const uint32_t before = xTaskGetTickCount();
    vuno_delay_ms(c.ms);
    slept = xTaskGetTickCount() - before;
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(slept, c.ticks);
}

INSTANTIATE_TEST_SUITE_P(Table, DelayMs,
                         ::testing::Values(DelayCase{0, 0}, DelayCase{1, 2}, DelayCase{5, 6}, DelayCase{100, 101}),
                         [](const ::testing::TestParamInfo<DelayCase> &info) {
                           return "Ms" + std::to_string(info.param.ms);
                         });

// A zero delay lets a ready task of the same priority run once.
TEST(KernelTime, DelayMsOfZeroYieldsToAnEqualTask) {
  static int ran = 0;
  const sim::Result result = run_balanced([] {
    VunoThread *peer = vuno_thread_alloc_ex("Peer", 1024, [](void *) -> int32_t {
      ran++;
      return 0;
    }, nullptr);
    vuno_thread_set_priority(peer, VunoThreadPriorityNormal);  // the test task's priority
    vuno_thread_start(peer);
    EXPECT_EQ(ran, 0);
    const uint32_t before = vuno_get_tick();
    vuno_delay_ms(0);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(vuno_get_tick(), before);
    vuno_thread_join(peer);
    vuno_thread_free(peer);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

TEST(KernelTime, DelayMsSpinsInAnInterruptAndReturnsAtOnceBeforeStartForZero) {
  uint64_t spun_ns = 0, zero_ns = 1;
  sim::Result result = run_balanced([&] {
    sim::run_in_interrupt([&] {
      const uint64_t start = vcore_now_ns();
      vuno_delay_ms(5);
      spun_ns = vcore_now_ns() - start;
    });
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_GE(spun_ns, 5000000u);
  EXPECT_LT(spun_ns, 5100000u);
  result = sim::run_before_scheduler([&] {
    const uint64_t start = vcore_now_ns();
    vuno_delay_ms(0);
    zero_ns = vcore_now_ns() - start;
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(zero_ns, 0u);
}

struct FatalCase {
  const char *name;
  void (*misuse)();
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class KernelFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(KernelFatal, IsAFailedCheck) {
  const FatalCase c = GetParam();
  const sim::Result result = sim::run_in_task([c] { c.misuse(); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
}

INSTANTIATE_TEST_SUITE_P(
    Misuse, KernelFatal,
    ::testing::Values(FatalCase{"LockInInterrupt", [] { sim::run_in_interrupt([] { vuno_kernel_lock(); }); }},
                      FatalCase{"LockMasked",
                                [] {
                                  cm4_disable_irq();
                                  vuno_kernel_lock();
                                }},
                      FatalCase{"RestoreInInterrupt",
                                [] { sim::run_in_interrupt([] { vuno_kernel_restore_lock(0); }); }},
                      FatalCase{"DelayTickInInterrupt", [] { sim::run_in_interrupt([] { vuno_delay_tick(1); }); }},
                      // 180 cycles a microsecond: 23,860,929 µs no longer fit.
                      FatalCase{"DelayUsTooLong", [] { vuno_delay_us(23860929); }},
                      // 4,294,968 ms × 1000 wraps 32 bits to a short spin;
                      // computed wide, the range check refuses it.
                      FatalCase{"DelayMsWrapsInInterrupt",
                                [] { sim::run_in_interrupt([] { vuno_delay_ms(4294968); }); }},
                      FatalCase{"DelayMsTooLongInInterrupt",
                                [] { sim::run_in_interrupt([] { vuno_delay_ms(23861); }); }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
