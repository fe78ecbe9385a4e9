// Event groups: wait results, set and clear return values, waking, the
// deferred interrupt forms through the timer service, and the assertions.
#include <gtest/gtest.h>

#include "event_groups.h"
#include "objects_support.h"
#include "timers.h"

using namespace objects_test;

namespace {

// One call of xEventGroupWaitBits on a group that starts with the bits in initial. The members
// clear and all are its clear-on-exit and wait-for-all arguments, result is its return value and
// bits_after is what the group holds afterwards.
struct WaitCase {
  const char *name;
  EventBits_t initial, wanted;
  BaseType_t clear, all;
  TickType_t ticks;
  EventBits_t result, bits_after;
  TickType_t elapsed;
};

// The return value is a snapshot from before the clear. In AnyMetClearsOnlyWanted the group holds
// 0x5 and 0x3 is wanted: the call returns 0x5 and leaves 0x5 & ~0x3 = 0x4. An unmet wait clears
// nothing even when asked to, so both AllUnmet rows keep 0x1. The last row uses bit 23, the
// highest one available, because the kernel reserves the top eight bits of the 32.
const WaitCase kWaitCases[] = {
    {"AnyMetNoClear", 0x5, 0x1, pdFALSE, pdFALSE, 0, 0x5, 0x5, 0},
    {"AnyMetClearsOnlyWanted", 0x5, 0x3, pdTRUE, pdFALSE, 0, 0x5, 0x4, 0},
    {"AllMetClears", 0x7, 0x3, pdTRUE, pdTRUE, 0, 0x7, 0x4, 0},
    {"AllUnmetNoWait", 0x1, 0x3, pdTRUE, pdTRUE, 0, 0x1, 0x1, 0},
    {"AllUnmetTimesOut", 0x1, 0x3, pdTRUE, pdTRUE, 5, 0x1, 0x1, 5},
    {"AnyUnmetTimesOut", 0x0, 0x2, pdFALSE, pdFALSE, 3, 0x0, 0x0, 3},
    {"TopUsableBit", 0x800000, 0x800000, pdTRUE, pdFALSE, 0, 0x800000, 0x0, 0},
};

class EventGroupWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(EventGroupWait, ResultBitsAndTime) {
  const WaitCase c = GetParam();
  run([&] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    xEventGroupSetBits(g, c.initial);
    Stopwatch watch;
    EXPECT_EQ(xEventGroupWaitBits(g, c.wanted, c.clear, c.all, c.ticks), c.result);
    EXPECT_EQ(watch.elapsed(), c.elapsed);
    EXPECT_EQ(xEventGroupGetBits(g), c.bits_after);
    vEventGroupDelete(g);
  });
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(All, EventGroupWait, ::testing::ValuesIn(kWaitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EventGroup, SetReturnsBitsLeftAfterWokenWaitersClearedTheirs) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    EventBits_t seen = 0;
    // The waiter outranks the body, so it runs as soon as it is created and is already blocked
    // when spawn returns. Otherwise the set below would find nobody to wake and return 0x3.
    spawn("waiter", kBodyPriority + 1, [&] { seen = xEventGroupWaitBits(g, 0x1, pdTRUE, pdFALSE, portMAX_DELAY); });
    EXPECT_EQ(xEventGroupSetBits(g, 0x3), 0x2u);
    EXPECT_EQ(seen, 0x3u);  // the bits before its clear
    EXPECT_EQ(xEventGroupClearBits(g, 0x2), 0x2u);  // the bits before the clear
    EXPECT_EQ(xEventGroupGetBits(g), 0x0u);
    vEventGroupDelete(g);
  });
}

TEST(EventGroup, WaitForAllWakesOnlyWhenEveryBitIsSet) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    EventBits_t seen = 0;
    spawn("waiter", kBodyPriority + 1, [&] { seen = xEventGroupWaitBits(g, 0x6, pdTRUE, pdTRUE, portMAX_DELAY); });
    EXPECT_EQ(xEventGroupSetBits(g, 0x2), 0x2u);
    EXPECT_EQ(seen, 0u);
    // The group now holds 0x2 | 0x5 = 0x7, which contains all of 0x6. The waiter sees 0x7 and its
    // clear leaves 0x1, the value returned here.
    EXPECT_EQ(xEventGroupSetBits(g, 0x5), 0x1u);
    EXPECT_EQ(seen, 0x7u);
    vEventGroupDelete(g);
  });
}

// Callers may set and clear inside their own critical section; a waiter it
// wakes runs once that section ends.
TEST(EventGroup, SetInsideACriticalSectionWakesTheWaiterAtItsEnd) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    Log log;
    spawn("waiter", kBodyPriority + 1, [&] {
      xEventGroupWaitBits(g, 0x1, pdTRUE, pdFALSE, portMAX_DELAY);
      log.push_back("waiter");
    });
    taskENTER_CRITICAL();
    // The waiter cannot have run yet, but its bit is already gone from the result. The set call
    // itself performs the clear on behalf of the tasks it wakes.
    EXPECT_EQ(xEventGroupSetBits(g, 0x3), 0x2u);
    EXPECT_EQ(xEventGroupClearBits(g, 0x2), 0x2u);
    log.push_back("section ends");
    // The switch requested by the set is held back until here. The waiter then runs before the
    // next line, so the log is complete when it is compared.
    taskEXIT_CRITICAL();
    EXPECT_EQ(log, (Log{"section ends", "waiter"}));
    vEventGroupDelete(g);
  });
}

TEST(EventGroup, DeleteReleasesWaitersWithNoBits) {
  run([] {
    StaticEventGroup_t block;  // on the body's stack
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    // Starts at a value other than 0, so the check below can tell a waiter released with no bits
    // from one that never returned.
    EventBits_t seen = 0xFF;
    spawn("waiter", kBodyPriority + 1, [&] { seen = xEventGroupWaitBits(g, 0x1, pdFALSE, pdFALSE, portMAX_DELAY); });
    // The block disappears with this lambda, so no task may still be queued on it by then. The
    // delete unblocks the waiter, which outranks the body and has finished before the next line.
    vEventGroupDelete(g);
    EXPECT_EQ(seen, 0u);
  });
}

TEST(EventGroup, InterruptSetIsDeferredToTheTimerService) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    EventBits_t seen = 0;
    std::string woken_on;
    spawn("waiter", kBodyPriority + 1, [&] { seen = xEventGroupWaitBits(g, 0x4, pdFALSE, pdFALSE, portMAX_DELAY); });
    in_isr([&](BaseType_t *woken) {
      EXPECT_EQ(xEventGroupSetBitsFromISR(g, 0x4, woken), pdPASS);
      EXPECT_EQ(xEventGroupGetBitsFromISR(g), 0u);  // not yet: the timer service sets it
      EXPECT_EQ(*woken, pdTRUE);                    // the timer service outranks the body
    });
    // The timer service was made ready inside the interrupt and ran at its exit, so the bit is set
    // by now. It stays set because the waiter did not ask for a clear.
    EXPECT_EQ(xEventGroupGetBits(g), 0x4u);
    EXPECT_EQ(seen, 0x4u);
    vEventGroupDelete(g);
  });
}

TEST(EventGroup, InterruptClearIsDeferredToTheTimerService) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    xEventGroupSetBits(g, 0x3);
    in_isr([&](BaseType_t *woken) {
      EXPECT_EQ(xEventGroupClearBitsFromISR(g, 0x1), pdPASS);
      EXPECT_EQ(xEventGroupGetBitsFromISR(g), 0x3u);
      *woken = pdTRUE;  // the clear reports no woken flag; its callers switch at the exit
    });
    // The forced switch at the interrupt's exit lets the timer service apply the clear first,
    // leaving 0x3 & ~0x1 = 0x2. Without it, this read could come before the next reschedule and
    // still find 0x3.
    EXPECT_EQ(xEventGroupGetBits(g), 0x2u);
    vEventGroupDelete(g);
  });
}

TEST(EventGroup, InterruptSetIsRefusedWhenTheCommandQueueIsFull) {
  run([] {
    StaticEventGroup_t block;
    EventGroupHandle_t g = xEventGroupCreateStatic(&block);
    int ran = 0;
    in_isr([&](BaseType_t *woken) {
      // No task runs during the interrupt, so the timer service cannot take anything off the queue
      // and exactly this many commands fit.
      for (int i = 0; i < configTIMER_QUEUE_LENGTH; ++i) {
        ASSERT_EQ(xTimerPendFunctionCallFromISR([](void *count, uint32_t) { ++*static_cast<int *>(count); }, &ran, 0,
                                                woken),
                  pdPASS);
      }
      EXPECT_EQ(xEventGroupSetBitsFromISR(g, 0x1, woken), pdFAIL);
      EXPECT_EQ(xEventGroupClearBitsFromISR(g, 0x1), pdFAIL);
    });
    // Every accepted command ran once the interrupt ended. The group is still empty, so the
    // refused set was dropped rather than carried out late.
    EXPECT_EQ(ran, configTIMER_QUEUE_LENGTH);
    EXPECT_EQ(xEventGroupGetBits(g), 0u);
    vEventGroupDelete(g);
  });
}

struct AssertCase {
  const char *name;
  void (*body)();
};

// Each case sets up a valid group and then breaks one rule. The masks 0x1000000 and 0x80000000 are
// bits 24 and 31, both in the range the kernel reserves. Nothing is cleaned up, since the body is
// not expected to get past its last call.
const AssertCase kEventGroupAsserts[] = {
    {"WaitForNoBits",
     [] {
       StaticEventGroup_t block;
       xEventGroupWaitBits(xEventGroupCreateStatic(&block), 0, pdFALSE, pdFALSE, 0);
     }},
    {"WaitForBit24",
     [] {
       StaticEventGroup_t block;
       xEventGroupWaitBits(xEventGroupCreateStatic(&block), 0x1000000, pdFALSE, pdFALSE, 0);
     }},
    {"SetBit24",
     [] {
       StaticEventGroup_t block;
       xEventGroupSetBits(xEventGroupCreateStatic(&block), 0x1000000);
     }},
    {"ClearBit31",
     [] {
       StaticEventGroup_t block;
       xEventGroupClearBits(xEventGroupCreateStatic(&block), 0x80000000);
     }},
    {"UseAfterDelete",
     [] {
       StaticEventGroup_t block;
       EventGroupHandle_t g = xEventGroupCreateStatic(&block);
       vEventGroupDelete(g);
       xEventGroupSetBits(g, 0x1);
     }},
    {"WaitWhileSchedulerSuspended",
     [] {
       StaticEventGroup_t block;
       EventGroupHandle_t g = xEventGroupCreateStatic(&block);
       vTaskSuspendAll();
       // The non-zero time-out matters: a wait of 0 ticks never blocks, and the kernel allows it
       // while the scheduler is suspended.
       xEventGroupWaitBits(g, 0x1, pdFALSE, pdFALSE, 1);
     }},
};

class EventGroupAssertions : public ::testing::TestWithParam<AssertCase> {};

// run_until_halt returns an empty string when the body ends normally, so a misuse that goes
// unnoticed fails the comparison too.
TEST_P(EventGroupAssertions, HaltWithKernelAssert) { EXPECT_EQ(run_until_halt(GetParam().body), "FreeRTOS Assert"); }

INSTANTIATE_TEST_SUITE_P(All, EventGroupAssertions, ::testing::ValuesIn(kEventGroupAsserts),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
