// The CMSIS-RTOS2 adapter: the priority numbering as threads run with it,
// thread defaults, mutex kinds, the queue's priority cell, the kernel state,
// ending threads wherever they are, and the SDK hooks.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "FreeRTOS.h"
#include "cmsis_os2.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/heap.h"

namespace {

// Runs `body` as a task; the heap must be back where it started.
void run_balanced(const std::function<void()> &body) {
  const sim::Result result = sim::run_in_task([&] {
    // The baseline is read inside the task, so whatever creating the task itself costs is already
    // out of it and just the body's own allocations count.
    const size_t start = memmgr_get_free_heap();
    body();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  // A halt inside the body can end the run before the heap comparison is reached, so it has to be
  // checked separately.
  EXPECT_FALSE(result.halted) << result.reason;
}

struct Seen {
  UBaseType_t priority = 0;
  const char *name = nullptr;
  uint32_t stack_bytes = 0;
  bool ran = false;
};

// Runs in the new thread and describes it to the test; a null handle means the calling task to
// FreeRTOS. The Seen lives on the test's stack, so the test must not leave before `ran` is set.
void record_self(void *argument) {
  Seen *seen = static_cast<Seen *>(argument);
  seen->priority = uxTaskPriorityGet(nullptr);
  seen->name = pcTaskGetName(nullptr);
  seen->stack_bytes = vuno_thread_get_stack_space(osThreadGetId());
  // Set last: a waiter that sees it true finds the other fields filled in.
  seen->ran = true;
}

struct PriorityCase {
  osPriority_t cmsis;
  UBaseType_t kernel;
};

class CmsisPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(CmsisPriority, ThreadRunsAtTheNumberedPriority) {
  const PriorityCase c = GetParam();
  run_balanced([c] {
    Seen seen;
    osThreadAttr_t attr = {};
    attr.name = "prio";
    attr.stack_size = 1024;
    attr.priority = c.cmsis;
    // Above 16 the thread preempts the test and has finished recording before osThreadNew returns,
    // so the loop below does not wait at all.
    osThreadId_t thread = osThreadNew(record_self, &seen, &attr);
    // Lower priorities than the test's 16 need the test to step aside.
    while (!seen.ran) osDelay(1);
    EXPECT_EQ(seen.priority, c.kernel);
    EXPECT_EQ(osThreadTerminate(thread), osOK);
  });
}

// Eight CMSIS levels share a narrower band of kernel numbers: osPriorityNormal to
// osPriorityNormal7 cover 11 to 15, so neighbours can land on the same one. osPriorityNone gives
// 16, the number osPriorityAboveNormal also has.
INSTANTIATE_TEST_SUITE_P(Table, CmsisPriority,
                         ::testing::Values(PriorityCase{osPriorityIdle, 0}, PriorityCase{osPriorityLow, 1},
                                           PriorityCase{osPriorityLow7, 5}, PriorityCase{osPriorityBelowNormal4, 10},
                                           PriorityCase{osPriorityNormal, 11}, PriorityCase{osPriorityNormal7, 15},
                                           PriorityCase{osPriorityAboveNormal, 16}, PriorityCase{osPriorityHigh3, 24},
                                           PriorityCase{osPriorityRealtime, 26}, PriorityCase{osPriorityRealtime1, 27},
                                           PriorityCase{osPriorityRealtime7, 29}, PriorityCase{osPriorityISR, 31},
                                           PriorityCase{osPriorityNone, 16}),
                         [](const ::testing::TestParamInfo<PriorityCase> &info) {
                           // gtest needs unique alphanumeric suffixes; the enum's number provides
                           // them as long as no CMSIS priority is listed twice.
                           return "Priority" + std::to_string(static_cast<int>(info.param.cmsis));
                         });

TEST(CmsisThread, NullAttributesTakeTheDefaults) {
  run_balanced([] {
    Seen seen;
    osThreadId_t thread = osThreadNew(record_self, &seen, nullptr);
    while (!seen.ran) osDelay(1);
    // The same number osPriorityNone gets in the table above.
    EXPECT_EQ(seen.priority, 16u);
    EXPECT_STREQ(seen.name, "");
    // The stack is the 1024-byte default (the untouched part is a little less).
    EXPECT_GT(seen.stack_bytes, 900u);
    EXPECT_LE(seen.stack_bytes, 1024u);
    EXPECT_EQ(osThreadTerminate(thread), osOK);
  });
}

// A thread that suspends itself through its own id, as the driver's command
// engine does when it is told to stop.
void suspend_self(void *argument) {
  *static_cast<bool *>(argument) = true;
  // The call is not expected to come back: the thread stays suspended inside it until the test
  // terminates it, so the comparison with osOK matters only if the suspend fails to hold.
  EXPECT_EQ(osThreadSuspend(osThreadGetId()), osOK);
  ADD_FAILURE() << "a terminated thread ran on";
}

// Shared between the terminate test and wait_forever, whose one argument is already taken by the
// started flag. The test must create it before it starts the thread.
osSemaphoreId_t never_released = nullptr;

void wait_forever(void *argument) {
  *static_cast<bool *>(argument) = true;
  (void)osSemaphoreAcquire(never_released, osWaitForever);
  ADD_FAILURE() << "a terminated thread ran on";
}

void return_at_once(void *argument) { *static_cast<bool *>(argument) = true; }

// One way for a thread to have stopped running by the time it is terminated. eDeleted in
// before_terminate means that the state is not queried.
struct EndCase {
  const char *name;
  osThreadFunc_t body;
  eTaskState before_terminate;
};

class CmsisTerminate : public ::testing::TestWithParam<EndCase> {};

// Terminate from another thread ends the thread where it is and gives back
// its stack, record and adapter; a semaphore it waited on is left without
// waiters and can be deleted.
TEST_P(CmsisTerminate, EndsTheThreadWhereverItIs) {
  const EndCase c = GetParam();
  const sim::Result result = sim::run_in_task([c] {
    const UBaseType_t tasks = uxTaskGetNumberOfTasks();
    const size_t heap = memmgr_get_free_heap();
    // Created after the heap reading in every case, even where the thread does not wait on it, so
    // its deletion below is part of the balance.
    never_released = osSemaphoreNew(1, 0, nullptr);
    bool started = false;
    osThreadAttr_t attr = {};
    attr.name = "sdk_thread";
    attr.stack_size = 1636;
    // Kernel priority 26 against the test's 16: the body runs up to its suspend, wait or return
    // before osThreadNew comes back, which is why `started` can be asserted without a delay.
    attr.priority = osPriorityRealtime;
    osThreadId_t thread = osThreadNew(c.body, &started, &attr);
    ASSERT_TRUE(started);
    osDelay(5);
    // Relies on the layout of what osThreadNew returns: its first word points to the thread's
    // record. It has to be read before the terminate, which gives both back.
    VunoThread *record = *static_cast<VunoThread **>(thread);
    // A thread that has returned may have no task left, so there is no valid handle to ask for a
    // state.
    if (c.before_terminate != eDeleted) {
      EXPECT_EQ(eTaskGetState(static_cast<TaskHandle_t>(vuno_thread_get_id(record))), c.before_terminate);
    }
    EXPECT_EQ(osThreadTerminate(thread), osOK);
    // Deleting the task may be finished by another task, so the test steps aside before it counts
    // tasks and heap.
    osDelay(5);
    EXPECT_EQ(uxTaskGetNumberOfTasks(), tasks);
    // The count is still 0, so the release fits under the maximum of 1; a terminated thread left
    // on the wait list would be found here.
    EXPECT_EQ(osSemaphoreRelease(never_released), osOK);
    EXPECT_EQ(osSemaphoreDelete(never_released), osOK);
    EXPECT_EQ(memmgr_get_free_heap(), heap);
  });
  EXPECT_FALSE(result.halted) << result.reason;
}

INSTANTIATE_TEST_SUITE_P(Table, CmsisTerminate,
                         ::testing::Values(EndCase{"SuspendedItself", suspend_self, eSuspended},
                                           EndCase{"BlockedInAWait", wait_forever, eBlocked},
                                           EndCase{"AlreadyReturned", return_at_once, eDeleted}),
                         [](const ::testing::TestParamInfo<EndCase> &info) { return info.param.name; });

// A thread below the caller's priority that has not run yet.
TEST(CmsisThread, TerminateEndsAThreadThatNeverRan) {
  run_balanced([] {
    const UBaseType_t tasks = uxTaskGetNumberOfTasks();
    static bool ran = false;
    // The initialiser of a static runs once per process, so a repeated run needs the reset. It is
    // static because a lambda that captures nothing is required for the conversion to a plain
    // function pointer.
    ran = false;
    osThreadAttr_t attr = {};
    attr.priority = osPriorityLow;
    osThreadId_t thread = osThreadNew([](void *) { ran = true; }, nullptr, &attr);
    // Nothing since the creation has blocked, and the thread's kernel priority 1 is below the
    // test's 16, so it cannot have run yet.
    EXPECT_EQ(osThreadTerminate(thread), osOK);
    // Gives a thread that survived the terminate its chance to run; without this delay the check
    // on `ran` would prove nothing.
    osDelay(5);
    EXPECT_FALSE(ran);
    EXPECT_EQ(uxTaskGetNumberOfTasks(), tasks);
  });
}

TEST(CmsisThread, SuspendTakesTheAdapterOrTheThreadId) {
  run_balanced([] {
    static int counter = 0;
    counter = 0;
    auto count = [](void *) {
      for (;;) {
        counter++;
        osDelay(1);
      }
    };
    // Default attributes put the counter at the test's own priority, so it advances while the test
    // is in osDelay.
    osThreadId_t adapter = osThreadNew(count, nullptr, nullptr);
    osDelay(3);
    ASSERT_EQ(osThreadSuspend(adapter), osOK);
    // Read after the suspend returned, so not one further increment is allowed; a thread still
    // running would add several in the five ticks that follow.
    const int frozen = counter;
    osDelay(5);
    EXPECT_EQ(counter, frozen);
    EXPECT_EQ(osThreadTerminate(adapter), osOK);
    EXPECT_EQ(osThreadSuspend(nullptr), osErrorParameter);
    EXPECT_EQ(osThreadTerminate(nullptr), osErrorParameter);
    // The test's own task was not made by osThreadNew.
    EXPECT_EQ(osThreadTerminate(osThreadGetId()), osErrorParameter);
  });
}

// A yield in a running thread lets a ready thread of the same priority run
// before the caller goes on, without time passing; the runtime's call and
// the CMSIS one behave alike.
struct YieldCase {
  const char *name;
  void (*yield)();
};
// gtest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const YieldCase &c, std::ostream *os) { *os << c.name; }

class ThreadYield : public ::testing::TestWithParam<YieldCase> {};

TEST_P(ThreadYield, LetsAnEqualThreadRunFirst) {
  // Static so that the lambda below can call it without capturing, and assigned on each run
  // because both cases share it.
  static void (*yield)();
  yield = GetParam().yield;
  run_balanced([] {
    static int ran;
    ran = 0;
    VunoThread *peer = vuno_thread_alloc_ex("Peer", 1024, [](void *) -> int32_t {
      ran++;
      return 0;
    }, nullptr);
    // Set before the start. A higher priority would run the peer inside vuno_thread_start and fail
    // the first check; a lower one would not get the processor from a yield.
    vuno_thread_set_priority(peer, static_cast<VunoThreadPriority>(uxTaskPriorityGet(nullptr)));
    vuno_thread_start(peer);
    EXPECT_EQ(ran, 0);
    const TickType_t before = xTaskGetTickCount();
    yield();
    EXPECT_EQ(ran, 1);
    // An unchanged tick shows that the yield itself handed over, not a time slice or a delay.
    EXPECT_EQ(xTaskGetTickCount(), before);
    // The join must come before the free, as the record is in use until the thread has ended.
    vuno_thread_join(peer);
    vuno_thread_free(peer);
  });
}

INSTANTIATE_TEST_SUITE_P(Calls, ThreadYield,
                         ::testing::Values(YieldCase{"VunoThreadYield", [] { vuno_thread_yield(); }},
                                           YieldCase{"OsThreadYield", [] { EXPECT_EQ(osThreadYield(), osOK); }}),
                         [](const ::testing::TestParamInfo<YieldCase> &info) { return std::string(info.param.name); });

TEST(CmsisMutex, RecursiveBitGivesARecursiveMutex) {
  run_balanced([] {
    const osMutexAttr_t recursive_attr = {"r", osMutexRecursive | osMutexPrioInherit, nullptr, 0};
    osMutexId_t recursive = osMutexNew(&recursive_attr);
    EXPECT_EQ(osMutexAcquire(recursive, 0), osOK);
    // The holder takes it a second time without waiting, so two releases are needed before the
    // owner reads as null.
    EXPECT_EQ(osMutexAcquire(recursive, 0), osOK);
    EXPECT_EQ(osMutexGetOwner(recursive), osThreadGetId());
    EXPECT_EQ(osMutexRelease(recursive), osOK);
    EXPECT_EQ(osMutexRelease(recursive), osOK);
    EXPECT_EQ(osMutexGetOwner(recursive), nullptr);
    EXPECT_EQ(osMutexDelete(recursive), osOK);

    const osMutexAttr_t normal_attr = {"n", osMutexPrioInherit, nullptr, 0};
    // Both mutexes exist before the first pass, since the list is built first. Null attributes
    // must behave like an attribute set without the recursive bit.
    for (osMutexId_t normal : {osMutexNew(&normal_attr), osMutexNew(nullptr)}) {
      EXPECT_EQ(osMutexAcquire(normal, 0), osOK);
      // A refusal with timeout 0 is osErrorResource; after a real wait it is osErrorTimeout. The
      // holder is waiting for itself here, so the three ticks must run out.
      EXPECT_EQ(osMutexAcquire(normal, 0), osErrorResource);
      EXPECT_EQ(osMutexAcquire(normal, 3), osErrorTimeout);
      EXPECT_EQ(osMutexRelease(normal), osOK);
      EXPECT_EQ(osMutexRelease(normal), osErrorResource);
      EXPECT_EQ(osMutexDelete(normal), osOK);
    }
  });
}

TEST(CmsisQueue, GetLeavesThePriorityCellAlone) {
  run_balanced([] {
    osMessageQueueId_t queue = osMessageQueueNew(2, sizeof(uint32_t), nullptr);
    const uint32_t sent = 0xC0FFEE;
    EXPECT_EQ(osMessageQueuePut(queue, &sent, 7, 0), osOK);
    uint32_t received = 0;
    // A marker that is neither 0 nor the 7 given to the put, so a write of either would show.
    uint8_t priority = 0xAB;
    EXPECT_EQ(osMessageQueueGet(queue, &received, &priority, 0), osOK);
    EXPECT_EQ(received, sent);
    EXPECT_EQ(priority, 0xAB);
    EXPECT_EQ(osMessageQueueGet(queue, &received, nullptr, 0), osErrorResource);
    EXPECT_EQ(osMessageQueueGet(queue, &received, nullptr, 2), osErrorTimeout);
    EXPECT_EQ(osMessageQueueDelete(queue), osOK);
  });
}

TEST(CmsisSync, SemaphoreAndEventFlagsPassResultsThrough) {
  run_balanced([] {
    osSemaphoreId_t semaphore = osSemaphoreNew(1, 1, nullptr);
    EXPECT_EQ(osSemaphoreAcquire(semaphore, 0), osOK);
    EXPECT_EQ(osSemaphoreAcquire(semaphore, 0), osErrorResource);
    EXPECT_EQ(osSemaphoreRelease(semaphore), osOK);
    // The count is back at its maximum of 1, so one more release is refused.
    EXPECT_EQ(osSemaphoreRelease(semaphore), osErrorResource);
    EXPECT_EQ(osSemaphoreDelete(semaphore), osOK);

    osEventFlagsId_t flags = osEventFlagsNew(nullptr);
    EXPECT_EQ(osEventFlagsSet(flags, 0x5), 0x5u);
    // 0x5 lacks bit 0x2 of the 0x7 asked for, so waiting for all of them fails.
    EXPECT_EQ(osEventFlagsWait(flags, 0x7, osFlagsWaitAll, 0), osFlagsErrorResource);
    EXPECT_EQ(osEventFlagsWait(flags, 0x7, osFlagsWaitAll, 2), osFlagsErrorTimeout);
    // The result is the whole flag word, 0x5, not just the matching 0x4. osFlagsNoClear leaves it
    // intact, so the clear below reports 0x5 as the value before it removes 0x1.
    EXPECT_EQ(osEventFlagsWait(flags, 0x4, osFlagsWaitAny | osFlagsNoClear, 0), 0x5u);
    EXPECT_EQ(osEventFlagsClear(flags, 0x1), 0x5u);
    EXPECT_EQ(osEventFlagsWait(flags, 0x4, osFlagsWaitAny, 0), 0x4u);
    EXPECT_EQ(osEventFlagsDelete(flags), osOK);
  });
}

TEST(CmsisTimer, OnceAndPeriodicRunTheirCallbacks) {
  run_balanced([] {
    static uint32_t once_ticks[4];
    static uint32_t periodic_count = 0;
    static int once_count = 0;
    once_count = 0;
    periodic_count = 0;
    // Element 3 holds the start tick and is passed by address, so it can be filled in after the
    // timer is created but before it starts. Element 0 receives the elapsed time.
    osTimerId_t once = osTimerNew([](void *argument) {
      once_ticks[once_count++] = osKernelGetTickCount() - *static_cast<uint32_t *>(argument);
    }, osTimerOnce, &once_ticks[3], nullptr);
    osTimerId_t periodic = osTimerNew([](void *) { periodic_count++; }, osTimerPeriodic, nullptr, nullptr);
    once_ticks[3] = osKernelGetTickCount();
    EXPECT_EQ(osTimerStart(once, 50), osOK);
    EXPECT_EQ(osTimerStart(periodic, 10), osOK);
    // Ends between the tenth period at 100 and the eleventh at 110, so a small shift does not
    // change the count; a one-shot that wrongly repeated would fire again at 100.
    osDelay(105);
    EXPECT_EQ(osTimerStop(periodic), osOK);
    EXPECT_EQ(once_count, 1);
    EXPECT_EQ(once_ticks[0], 50u);
    EXPECT_EQ(periodic_count, 10u);
    EXPECT_EQ(osTimerDelete(once), osOK);
    EXPECT_EQ(osTimerDelete(periodic), osOK);
  });
}

TEST(CmsisKernel, StateIsNeverInactiveOrReady) {
  // Starts as an error value, so a callback that did not run cannot pass for a result.
  osKernelState_t before = osKernelError;
  sim::Result result = sim::run_before_scheduler([&] { before = osKernelGetState(); });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(before, osKernelLocked);

  osKernelState_t running = osKernelError;
  osKernelState_t locked = osKernelError;
  result = sim::run_in_task([&] {
    running = osKernelGetState();
    const int32_t lock = osKernelLock();
    EXPECT_EQ(lock, 0);
    locked = osKernelGetState();
    // Restoring the 0 that osKernelLock returned unlocks the scheduler, which must happen before
    // the osDelay below can block.
    EXPECT_EQ(osKernelRestoreLock(lock), 0);
    EXPECT_EQ(osKernelGetTickFreq(), 1000u);
    const uint32_t start = osKernelGetTickCount();
    EXPECT_EQ(osDelay(7), osOK);
    EXPECT_EQ(osKernelGetTickCount() - start, 7u);
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(running, osKernelRunning);
  EXPECT_EQ(locked, osKernelLocked);
}

// Declared by hand under the name the linker's --wrap option gives a replacement for _write_r; C
// linkage keeps that name unmangled.
extern "C" long __wrap__write_r(void *reent, int fd, const void *buffer, size_t length);

TEST(SdkHooks, AssertEFMCrashes) {
  const sim::Result result = sim::run_in_task([] { assertEFM("file.c", 12); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "AssertEFM");
}

TEST(SdkHooks, LowLevelWriteCrashes) {
  const sim::Result result = sim::run_in_task([] { (void)__wrap__write_r(nullptr, 1, "x", 1); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "write_r()");
}

TEST(CmsisThread, TerminatingItselfIsFatal) {
  const sim::Result result = sim::run_in_task([] {
    // The thread needs its own adapter, which is known only once osThreadNew has returned, so it
    // polls this static until the assignment is done.
    static osThreadId_t self_adapter = nullptr;
    self_adapter = osThreadNew([](void *) {
      while (self_adapter == nullptr) osDelay(1);
      (void)osThreadTerminate(self_adapter);
    }, nullptr, nullptr);
    osDelay(10);
  });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
}

}  // namespace
