// CPU load from the kernel's run-time counter on the virtual core: in fast
// mode code costs no virtual time, yet a thread that computes shows the
// share of the CPU it really used, and idle virtual time still goes to the
// idle task. Virtual time is not moved by the computing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/runtime_test.h"
#include "vcore.h"
#include "vuno/kernel.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"
#include "vuno/thread_list.h"

// The hardware layer's interrupt-time counter: no interrupts here.
extern "C" uint32_t vuno_hal_interrupt_get_time_in_isr_total(void) { return 0; }

namespace {

using runtime_test::run_balanced;
using runtime_test::Worker;

struct LoadCase {
  const char *name;
  uint32_t work;          // loop iterations the worker computes between the refreshes
  uint32_t idle_ticks;    // virtual ticks the test then sleeps
  float worker_min, worker_max;  // the worker's share, percent
  float idle_min, idle_max;      // the idle task's share, percent
};
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

const LoadCase kCases[] = {
    // Millions of iterations take milliseconds of host time and no virtual time.
    {"ComputingWorkerShowsItsShare", 4000000, 0, 50.0f, 100.0f, 0.0f, 1.0f},
    // A second of idle virtual time against microseconds of code: long
    // enough that the host taking the core away for a while (a loaded
    // machine) still leaves the idle task its share.
    {"IdleVirtualTimeGoesToIdle", 0, 1000, 0.0f, 1.0f, 90.0f, 100.0f},
};

float share_of(VunoThreadList *list, const std::string &name) {
  for (size_t i = 0; i < vuno_thread_list_size(list); i++) {
    const VunoThreadListItem *item = vuno_thread_list_get_at(list, i);
    if (item->name == name) return item->cpu;
  }
  ADD_FAILURE() << "no thread " << name;
  return -1.0f;
}

volatile uint32_t computed;  // keeps the loop

class CpuLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CpuLoad, SharesFollowTheWorkDone) {
  static LoadCase c;
  c = GetParam();
  run_balanced([] {
    VunoSemaphore *go = vuno_semaphore_alloc(1, 0);
    VunoSemaphore *done = vuno_semaphore_alloc(1, 0);
    VunoSemaphore *release = vuno_semaphore_alloc(1, 0);
    static uint64_t virtual_before, virtual_after;
    Worker worker("Computer", [&] {
      vuno_semaphore_acquire(go, VunoWaitForever);
      virtual_before = vcore_now_ns();
      uint32_t x = 1;
      for (uint32_t i = 0; i < c.work; i++) x = x * 1664525u + 1013904223u;
      computed = x;
      virtual_after = vcore_now_ns();
      vuno_semaphore_release(done);
      vuno_semaphore_acquire(release, VunoWaitForever);
    });
    worker.start();
    VunoThreadList *list = vuno_thread_list_alloc();
    vuno_delay_tick(1);  // the worker waits for `go`
    ASSERT_TRUE(vuno_thread_enumerate(list));
    vuno_semaphore_release(go);
    vuno_semaphore_acquire(done, VunoWaitForever);
    if (c.idle_ticks) vuno_delay_tick(c.idle_ticks);
    ASSERT_TRUE(vuno_thread_enumerate(list));

    const float worker_share = share_of(list, "Computer");
    const float idle_share = share_of(list, "IDLE");
    EXPECT_GE(worker_share, c.worker_min);
    EXPECT_LE(worker_share, c.worker_max);
    EXPECT_GE(idle_share, c.idle_min);
    EXPECT_LE(idle_share, c.idle_max);
    EXPECT_EQ(virtual_after, virtual_before) << "computing moved virtual time";

    vuno_semaphore_release(release);
    worker.join();
    vuno_thread_list_free(list);
    vuno_semaphore_free(go);
    vuno_semaphore_free(done);
    vuno_semaphore_free(release);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, CpuLoad, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

}  // namespace
