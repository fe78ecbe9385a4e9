// Thread list: loads from a fake counter source (first refresh, a task that
// did not run, a vanished task, an implausible load, the interrupt share),
// a refresh from the kernel with texts that outlive their thread, and the
// fatal misuses.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "support/runtime_test.h"
#include "support/sim_run.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"
#include "vuno/thread_list.h"

namespace {

using runtime_test::expect_fatal;
using runtime_test::run_balanced;

uint32_t isr_total = 0;

}  // namespace

// The hardware layer's interrupt-time counter, as the test sets it.
extern "C" uint32_t vuno_hal_interrupt_get_time_in_isr_total(void) { return isr_total; }

namespace {

int task_a, task_b, task_c;

// One refresh as the kernel would report it: (task, run-time counter).
void refresh(VunoThreadList *list, uint32_t tick, uint32_t runtime, uint32_t isr,
             std::initializer_list<std::pair<void *, uint32_t>> tasks) {
  for (const auto &[task, counter] : tasks) {
    VunoThreadListItem *item = vuno_thread_list_get_or_insert(list, task);
    item->counter_previous = item->counter_current;
    item->counter_current = counter;
    item->tick = tick;
  }
  isr_total = isr;
  vuno_thread_list_process(list, runtime, tick);
}

TEST(ThreadList, LoadsFromAFakeCounterSource) {
  run_balanced([] {
    VunoThreadList *list = vuno_thread_list_alloc();
    refresh(list, 1, 1000, 50, {{&task_a, 100}, {&task_b, 200}, {&task_c, 300}});
    ASSERT_EQ(vuno_thread_list_size(list), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_EQ(vuno_thread_list_get_at(list, i)->cpu, 0.0f);

    // A ran 300 of 1000 cycles, B not at all, C is gone.
    refresh(list, 2, 2000, 150, {{&task_a, 400}, {&task_b, 200}});
    ASSERT_EQ(vuno_thread_list_size(list), 2u);
    EXPECT_EQ(vuno_thread_list_get_at(list, 0)->thread, &task_a);
    EXPECT_FLOAT_EQ(vuno_thread_list_get_at(list, 0)->cpu, 30.0f);
    EXPECT_EQ(vuno_thread_list_get_at(list, 1)->cpu, 0.0f);
    EXPECT_FLOAT_EQ(vuno_thread_list_get_isr_time(list), 0.1f);

    // A load above 200 % cannot be right and reads 0; a task seen anew is
    // appended after the others.
    refresh(list, 3, 2100, 150, {{&task_a, 700}, {&task_b, 250}, {&task_c, 10}});
    EXPECT_EQ(vuno_thread_list_get_at(list, 0)->cpu, 0.0f);
    EXPECT_FLOAT_EQ(vuno_thread_list_get_at(list, 1)->cpu, 50.0f);
    EXPECT_EQ(vuno_thread_list_get_at(list, 2)->thread, &task_c);
    vuno_thread_list_free(list);
  });
}

TEST(ThreadList, InterruptShareIsZeroBeforeAnyRunTimeIsCounted) {
  run_balanced([] {
    VunoThreadList *list = vuno_thread_list_alloc();
    EXPECT_EQ(vuno_thread_list_get_isr_time(list), 0.0f);
    vuno_thread_list_free(list);
  });
}

const VunoThreadListItem *find(VunoThreadList *list, const std::string &name) {
  for (size_t i = 0; i < vuno_thread_list_size(list); i++) {
    if (vuno_thread_list_get_at(list, i)->name == name) return vuno_thread_list_get_at(list, i);
  }
  return nullptr;
}

TEST(ThreadList, RefreshFromTheKernelCopiesTextsThatOutliveTheThread) {
  run_balanced([] {
    VunoThreadList *list = vuno_thread_list_alloc();
    VunoThread *worker = vuno_thread_alloc_ex("Worker", 2048, [](void *) -> int32_t {
      vuno_delay_tick(20);
      return 0;
    }, nullptr);
    vuno_thread_set_appid(worker, "demo");
    vuno_thread_set_priority(worker, VunoThreadPriorityHigh);
    vuno_thread_start(worker);

    ASSERT_TRUE(vuno_thread_enumerate(list));
    for (const char *name : {"Test", "Init", "IDLE", "TimersSrv", "Worker"}) EXPECT_NE(find(list, name), nullptr) << name;
    const VunoThreadListItem *item = find(list, "Worker");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->thread, vuno_thread_get_id(worker));
    EXPECT_STREQ(item->app_id, "demo");
    EXPECT_EQ(item->priority, VunoThreadPriorityHigh);
    // End of stack minus start plus one word: the kernel aligns the top of
    // the stack to 8 bytes, so a 2048-byte stack reads one word short.
    EXPECT_EQ(item->stack_size, 2044u);
    EXPECT_GT(item->stack_min_free, 0u);
    EXPECT_LT(item->stack_min_free, 2048u);
    EXPECT_STREQ(item->state, "Blocked");
    EXPECT_EQ(item->heap, 0u);
    EXPECT_EQ(item->cpu, 0.0f);  // first refresh
    EXPECT_STREQ(find(list, "Test")->state, "Running");
    EXPECT_STREQ(find(list, "TimersSrv")->app_id, "system");  // a kernel task has no thread record

    vuno_thread_join(worker);
    vuno_thread_free(worker);
    EXPECT_STREQ(item->name, "Worker");  // copied, not pointing into the freed thread
    EXPECT_STREQ(item->app_id, "demo");
    vuno_delay_tick(1);
    ASSERT_TRUE(vuno_thread_enumerate(list));
    EXPECT_EQ(find(list, "Worker"), nullptr);
    vuno_thread_list_free(list);
  });
}

// The refresh itself keeps the books: between two refreshes a thread that
// did the work gets the load, and the loads of all tasks add up to the
// whole run time.
TEST(ThreadList, TheSecondRefreshGivesTheLoadToTheThreadThatRan) {
  run_balanced([] {
    static VunoThreadId worker_id;
    // The worker waits to be told to work; a task's first refresh shows no
    // load, so both refreshes see it.
    VunoThread *worker = vuno_thread_alloc_ex("Worker", 2048, [](void *) -> int32_t {
      worker_id = vuno_thread_get_current_id();
      vuno_thread_flags_wait(2, VunoFlagWaitAny, VunoWaitForever);
      volatile uint32_t sum = 0;
      for (uint32_t i = 0; i < 2000000u; i++) sum = sum + i;
      vuno_thread_flags_wait(1, VunoFlagWaitAny, VunoWaitForever);
      return 0;
    }, nullptr);
    vuno_thread_set_priority(worker, VunoThreadPriorityHigh);
    vuno_thread_start(worker);
    VunoThreadList *list = vuno_thread_list_alloc();
    ASSERT_TRUE(vuno_thread_enumerate(list));
    // It preempts this task, works, and waits again: until the second
    // refresh nothing else runs.
    vuno_thread_flags_set(worker_id, 2);
    ASSERT_TRUE(vuno_thread_enumerate(list));
    float total = 0.0f;
    for (size_t i = 0; i < vuno_thread_list_size(list); i++) total += vuno_thread_list_get_at(list, i)->cpu;
    const VunoThreadListItem *item = find(list, "Worker");
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->cpu, 50.0f);
    // Code takes host time on the run-time counter, and the running task's
    // own counter lags the total until it switches out, so the refreshing
    // task's slices before each refresh (tens of microseconds against the
    // worker's milliseconds) leave the sum a little off the whole.
    EXPECT_NEAR(total, 100.0f, 10.0f);
    vuno_thread_flags_set(worker_id, 1);
    vuno_thread_join(worker);
    vuno_thread_free(worker);
    vuno_thread_list_free(list);
  });
}

struct FatalCase {
  const char *name;
  void (*misuse)();
};
void PrintTo(const FatalCase &c, std::ostream *os) { *os << c.name; }

class ThreadListFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(ThreadListFatal, Stops) { expect_fatal(GetParam().misuse, "vuno_check failed"); }

INSTANTIATE_TEST_SUITE_P(
    Misuse, ThreadListFatal,
    ::testing::Values(FatalCase{"PositionPastTheEnd", [] { vuno_thread_list_get_at(vuno_thread_list_alloc(), 0); }},
                      FatalCase{"FreeNull", [] { vuno_thread_list_free(nullptr); }},
                      FatalCase{"EnumerateNull", [] { vuno_thread_enumerate(nullptr); }},
                      FatalCase{"EnumerateInAnInterrupt",
                                [] {
                                  static VunoThreadList *list;
                                  list = vuno_thread_list_alloc();
                                  sim::run_in_interrupt([] { vuno_thread_enumerate(list); });
                                }}),
    [](const ::testing::TestParamInfo<FatalCase> &info) { return std::string(info.param.name); });

}  // namespace
