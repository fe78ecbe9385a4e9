// Semaphores and mutexes: give and take results from tasks and interrupts,
// holders, recursion, priority inheritance and the kernel's assertions.
#include <gtest/gtest.h>

#include "objects_support.h"
#include "semphr.h"

using namespace objects_test;

namespace {

// Checks semaphores and mutexes in a simulated kernel through their results, counts, holders and
// the priorities of the tasks involved. Binary and counting rows share one table, are built by
// make_semaphore(), and run from a task and, where no waiting is needed, from an interrupt. The
// mutex tests instead rely on helper tasks placed above or below the body, whose priorities fix
// the order in which everything happens. Misuse cases run on their own and must end in a kernel
// halt.
SemaphoreHandle_t make_semaphore(StaticSemaphore_t *block, UBaseType_t max, UBaseType_t initial) {
  // A maximum of 1 selects a binary semaphore. That kind is created empty, so an initial count of
  // 1 needs a give, while a counting semaphore takes its initial count directly.
  if (max == 1) {
    SemaphoreHandle_t sem = xSemaphoreCreateBinaryStatic(block);
    if (initial == 1) xSemaphoreGive(sem);
    return sem;
  }
  return xSemaphoreCreateCountingStatic(max, initial, block);
}

enum class Op { Give, Take };
enum class Context { Task, Isr };

struct SemaphoreCase {
  const char *name;
  UBaseType_t max, initial;
  Op op;
  TickType_t ticks;  // task context only
  // In FreeRTOS pdFAIL and errQUEUE_FULL are both 0, so the comparison shows that a call failed
  // but cannot tell these two names apart.
  BaseType_t result;
  UBaseType_t count_after;
  TickType_t elapsed;
};

const SemaphoreCase kSemaphoreCases[] = {
    {"BinaryGiveWhenEmpty", 1, 0, Op::Give, 0, pdPASS, 1, 0},
    {"BinaryGiveWhenFull", 1, 1, Op::Give, 0, errQUEUE_FULL, 1, 0},
    {"BinaryTakeWhenFull", 1, 1, Op::Take, 0, pdPASS, 0, 0},
    {"BinaryTakeEmptyNoWait", 1, 0, Op::Take, 0, pdFAIL, 0, 0},
    {"BinaryTakeEmptyTimesOut", 1, 0, Op::Take, 5, pdFAIL, 0, 5},
    {"CountingTake", 3, 3, Op::Take, 0, pdPASS, 2, 0},
    {"CountingGiveAtMaximum", 3, 3, Op::Give, 0, errQUEUE_FULL, 3, 0},
    {"CountingTakeEmptyTimesOut", 3, 0, Op::Take, 7, pdFAIL, 0, 7},
};

class SemaphoreSemantics : public ::testing::TestWithParam<std::tuple<SemaphoreCase, Context>> {};

TEST_P(SemaphoreSemantics, ResultCountAndTime) {
  const auto [c, context] = GetParam();
  run([&] {
    StaticSemaphore_t block;
    SemaphoreHandle_t sem = make_semaphore(&block, c.max, c.initial);
    BaseType_t result = pdFAIL;
    UBaseType_t count = 0;
    // Started after the semaphore is set up, so a give made by make_semaphore() is outside the
    // measured time.
    Stopwatch watch;
    if (context == Context::Task) {
      result = c.op == Op::Give ? xSemaphoreGive(sem) : xSemaphoreTake(sem, c.ticks);
      count = uxSemaphoreGetCount(sem);
    } else {
      in_isr([&](BaseType_t *woken) {
        // The interrupt forms take no wait argument, so the row's ticks value is unused here.
        result = c.op == Op::Give ? xSemaphoreGiveFromISR(sem, woken) : xSemaphoreTakeFromISR(sem, woken);
        count = uxSemaphoreGetCountFromISR(sem);
      });
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(count, c.count_after);
    // A semaphore is a queue whose length is its maximum count. After CountingTake that gives 3 -
    // 2 = 1 space.
    EXPECT_EQ(uxQueueGetQueueLength(sem) - count, uxQueueSpacesAvailable(sem));
    EXPECT_EQ(watch.elapsed(), c.elapsed);
    vSemaphoreDelete(sem);
  });
}

// Interrupts never wait: they get the rows that complete at once.
std::vector<SemaphoreCase> rows_without_wait() {
  std::vector<SemaphoreCase> rows;
  for (const SemaphoreCase &c : kSemaphoreCases) {
    // Drops the two rows that time out, after 5 and 7 ticks, and leaves six.
    if (c.elapsed == 0) rows.push_back(c);
  }
  return rows;
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<SemaphoreCase, Context>> &info) {
  return std::get<0>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Task, SemaphoreSemantics, ::testing::Combine(::testing::ValuesIn(kSemaphoreCases), ::testing::Values(Context::Task)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(Isr, SemaphoreSemantics,
                         ::testing::Combine(::testing::ValuesIn(rows_without_wait()), ::testing::Values(Context::Isr)),
                         case_name);

TEST(Semaphore, CountingDrainsThenRefillsOneSpaceAtATime) {
  run([] {
    StaticSemaphore_t block;
    SemaphoreHandle_t sem = xSemaphoreCreateCountingStatic(3, 3, &block);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(xSemaphoreTake(sem, 0), pdPASS);
    EXPECT_EQ(xSemaphoreTake(sem, 0), pdFAIL);
    // Spaces are read before each give, so the loop sees 3, 2 and 1, and the check after it sees
    // 0.
    for (UBaseType_t spaces = 3; spaces > 0; --spaces) {
      EXPECT_EQ(uxQueueSpacesAvailable(sem), spaces);
      ASSERT_EQ(xSemaphoreGive(sem), pdPASS);
    }
    EXPECT_EQ(uxQueueSpacesAvailable(sem), 0u);
    vSemaphoreDelete(sem);
  });
}

TEST(Semaphore, GiveFromInterruptWakesWaitingTask) {
  run([] {
    StaticSemaphore_t block;
    SemaphoreHandle_t sem = xSemaphoreCreateBinaryStatic(&block);
    bool taken = false;
    // The waiter outranks the body, so it is already blocked on the empty semaphore when the
    // interrupt fires.
    spawn("waiter", kBodyPriority + 1, [&] { taken = xSemaphoreTake(sem, portMAX_DELAY) == pdPASS; });
    BaseType_t woken = pdFALSE;
    in_isr([&](BaseType_t *w) {
      EXPECT_EQ(xSemaphoreGiveFromISR(sem, w), pdPASS);
      woken = *w;
    });
    EXPECT_EQ(woken, pdTRUE);
    EXPECT_TRUE(taken);
    // The woken task consumed the give, so nothing is left to count.
    EXPECT_EQ(uxSemaphoreGetCount(sem), 0u);
  });
}

TEST(Mutex, HolderIsVisibleFromTasksAndInterrupts) {
  run([] {
    StaticSemaphore_t block;
    SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
    EXPECT_EQ(xSemaphoreGetMutexHolder(m), nullptr);
    ASSERT_EQ(xSemaphoreTake(m, 0), pdPASS);
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    EXPECT_EQ(xSemaphoreGetMutexHolder(m), self);
    TaskHandle_t seen_in_isr = nullptr;
    // The holder is the task that was interrupted, which is the body itself.
    in_isr([&](BaseType_t *) { seen_in_isr = xSemaphoreGetMutexHolderFromISR(m); });
    EXPECT_EQ(seen_in_isr, self);
    ASSERT_EQ(xSemaphoreGive(m), pdPASS);
    EXPECT_EQ(xSemaphoreGetMutexHolder(m), nullptr);
    EXPECT_EQ(xSemaphoreGive(m), errQUEUE_FULL);  // giving a free mutex fails
    vSemaphoreDelete(m);
  });
}

TEST(Mutex, RecursiveNeedsAsManyGivesAsTakes) {
  run([] {
    StaticSemaphore_t block;
    SemaphoreHandle_t m = xSemaphoreCreateRecursiveMutexStatic(&block);
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    ASSERT_EQ(xSemaphoreTakeRecursive(m, 0), pdPASS);
    ASSERT_EQ(xSemaphoreTakeRecursive(m, 0), pdPASS);
    // Starts as pdPASS so that the check below fails if the stranger did not run.
    BaseType_t stranger_give = pdPASS;
    // Runs to its end inside spawn(). Its give must be refused without reducing the depth of 2
    // that the body has built up.
    spawn("stranger", kBodyPriority + 1, [&] { stranger_give = xSemaphoreGiveRecursive(m); });
    EXPECT_EQ(stranger_give, pdFAIL);
    EXPECT_EQ(xSemaphoreGiveRecursive(m), pdPASS);
    // One give lowers the depth from 2 to 1, so the body still holds the mutex. The second give
    // frees it, and a third fails because the caller is no longer the holder.
    EXPECT_EQ(xSemaphoreGetMutexHolder(m), self);
    EXPECT_EQ(xSemaphoreGiveRecursive(m), pdPASS);
    EXPECT_EQ(xSemaphoreGetMutexHolder(m), nullptr);
    EXPECT_EQ(xSemaphoreGiveRecursive(m), pdFAIL);
    vSemaphoreDelete(m);
  });
}

// Low holds the mutex; high waits for it; medium becomes ready while low
// still holds it. With inheritance low runs at high's priority, so medium
// must not run before high has had the mutex.
TEST(Mutex, PriorityInheritanceKeepsMediumBehindHigh) {
  run([] {
    StaticSemaphore_t mutex_block, go_block;
    SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&mutex_block);
    SemaphoreHandle_t medium_go = xSemaphoreCreateBinaryStatic(&go_block);
    Log log;
    UBaseType_t low_priority_while_held = 0;
    // Spawned below the body's priority of 10, so none of the three tasks starts until the body
    // lowers itself.
    TaskHandle_t low = spawn("low", 2, [&] {
      ASSERT_EQ(xSemaphoreTake(m, portMAX_DELAY), pdPASS);
      log.push_back("low took");
      vTaskDelay(3);  // high blocks on the mutex meanwhile
      // Read before the mutex is given back, because the inherited priority ends with that give.
      // The expected value is high's 4, not low's own 2.
      low_priority_while_held = uxTaskPriorityGet(nullptr);
      // Medium, at 3, outranks low's own priority of 2 and would run right here without
      // inheritance, putting its entry ahead of "low gives".
      xSemaphoreGive(medium_go);  // medium is ready from here on
      log.push_back("low gives");
      xSemaphoreGive(m);
    });
    spawn("medium", 3, [&] {
      ASSERT_EQ(xSemaphoreTake(medium_go, portMAX_DELAY), pdPASS);
      log.push_back("medium ran");
    });
    spawn("high", 4, [&] {
      // High starts first of the three. This one-tick sleep lets low take the mutex before high
      // asks for it.
      vTaskDelay(1);
      ASSERT_EQ(xSemaphoreTake(m, portMAX_DELAY), pdPASS);
      log.push_back("high took");
      xSemaphoreGive(m);
    });
    vTaskPrioritySet(nullptr, 1);  // let the three run
    // Ten ticks outlast low's 3-tick sleep, so all three tasks have finished before the log is
    // compared.
    vTaskDelay(10);
    EXPECT_EQ(low_priority_while_held, 4u);
    EXPECT_EQ(uxTaskPriorityGet(low), 2u);
    EXPECT_EQ(log, (Log{"low took", "low gives", "high took", "medium ran"}));
  });
}

TEST(Mutex, InheritedPriorityReturnsWhenTheWaiterTimesOut) {
  run([] {
    StaticSemaphore_t block;
    SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
    ASSERT_EQ(xSemaphoreTake(m, 0), pdPASS);
    // Starts as pdPASS, so the expected pdFAIL can come from nothing but the timed-out take.
    BaseType_t high_result = pdPASS;
    UBaseType_t during = 0;
    spawn("high", kBodyPriority + 5, [&] { high_result = xSemaphoreTake(m, 4); });
    // High is blocked on the mutex by now, so the body reads its inherited priority, 10 + 5 = 15.
    during = uxTaskPriorityGet(nullptr);
    // The mutex stays held throughout, so high's 4-tick wait can end just by timing out. That
    // happens within these 10 ticks and must bring the body back to 10.
    vTaskDelay(10);
    EXPECT_EQ(during, kBodyPriority + 5);
    EXPECT_EQ(high_result, pdFAIL);
    EXPECT_EQ(uxTaskPriorityGet(nullptr), kBodyPriority);
    ASSERT_EQ(xSemaphoreGive(m), pdPASS);
  });
}

struct AssertCase {
  const char *name;
  void (*body)();
};

const AssertCase kSemaphoreAsserts[] = {
    {"MutexGivenByTaskNotHoldingIt",
     [] {
       // Static because the holder's lambda has no captures and still has to reach the mutex.
       static StaticSemaphore_t block;
       static SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
       // The holder outranks the body, so it takes the mutex and goes to sleep before the body's
       // give. The give therefore comes from a task that does not own it.
       spawn("holder", kBodyPriority + 1, [] {
         xSemaphoreTake(m, 0);
         vTaskDelay(portMAX_DELAY);
       });
       xSemaphoreGive(m);
     }},
    {"TakeWithTimeoutWhileSchedulerSuspended",
     [] {
       StaticSemaphore_t block;
       // A binary semaphore starts empty, so the one-tick take below would have to block.
       SemaphoreHandle_t sem = xSemaphoreCreateBinaryStatic(&block);
       vTaskSuspendAll();
       xSemaphoreTake(sem, 1);
     }},
    {"CountingInitialAboveMaximum",
     [] {
       StaticSemaphore_t block;
       xSemaphoreCreateCountingStatic(2, 3, &block);
     }},
    {"MutexTakenFromInterrupt",
     [] {
       StaticSemaphore_t block;
       SemaphoreHandle_t m = xSemaphoreCreateMutexStatic(&block);
       // The mutex is free at this point, so the halt is due to the interrupt context and not to
       // an unavailable mutex.
       in_isr([&](BaseType_t *woken) { xSemaphoreTakeFromISR(m, woken); });
     }},
};

class SemaphoreAssertions : public ::testing::TestWithParam<AssertCase> {};

TEST_P(SemaphoreAssertions, HaltWithKernelAssert) { EXPECT_EQ(run_until_halt(GetParam().body), "FreeRTOS Assert"); }

INSTANTIATE_TEST_SUITE_P(All, SemaphoreAssertions, ::testing::ValuesIn(kSemaphoreAsserts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
