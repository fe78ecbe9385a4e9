// Task notifications: the actions, the pending state, the clear masks of a
// wait, and the independence of the three indexes.
#include <gtest/gtest.h>

#include "device_test.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

struct NotifyCase {
  const char *what;
  bool pending_before;
  uint32_t value_before;
  eNotifyAction action;
  uint32_t argument;
  BaseType_t result;
  uint32_t value_after;
};
// gtest finds PrintTo by argument-dependent lookup, so messages show the case's name instead of
// the raw bytes of the struct.
void PrintTo(const NotifyCase &c, std::ostream *os) { *os << c.what; }

class NotifyAction : public ::testing::TestWithParam<NotifyCase> {};

TEST_P(NotifyAction, UpdatesTheWordAndMarksItPending) {
  const NotifyCase c = GetParam();
  auto r = device_test::run([&] {
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    // Overwriting succeeds whatever the state was and leaves index 1 pending with value_before.
    // Clearing the state afterwards drops only the pending mark, so the value is the same
    // whichever way pending_before is set.
    xTaskGenericNotify(self, 1, c.value_before, eSetValueWithOverwrite, nullptr);
    if (!c.pending_before) xTaskGenericNotifyStateClear(self, 1);
    uint32_t previous = 0;
    EXPECT_EQ(xTaskGenericNotify(self, 1, c.argument, c.action, &previous), c.result);
    // The previous value is reported even when the call fails: the refused overwrite still yields
    // 5 here.
    EXPECT_EQ(previous, c.value_before);
    uint32_t value = 0;
    EXPECT_TRUE(xTaskGenericNotifyWait(1, 0, 0, &value, 0));  // pending now in every case
    EXPECT_EQ(value, c.value_after);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

// Bits are ORed in, so 0x10 with 0x03 gives 0x13. Only eSetValueWithoutOverwrite depends on the
// pending state, and its refusal keeps 5. eNoAction ignores the argument 9 but still marks the
// index pending.
INSTANTIATE_TEST_SUITE_P(
    Table, NotifyAction,
    ::testing::Values(NotifyCase{"bits", false, 0x10, eSetBits, 0x03, pdPASS, 0x13},
                      NotifyCase{"increment", false, 7, eIncrement, 0, pdPASS, 8},
                      NotifyCase{"overwrite pending", true, 5, eSetValueWithOverwrite, 9, pdPASS, 9},
                      NotifyCase{"no overwrite, idle", false, 5, eSetValueWithoutOverwrite, 9, pdPASS, 9},
                      NotifyCase{"no overwrite, pending", true, 5, eSetValueWithoutOverwrite, 9, pdFAIL, 5},
                      NotifyCase{"no action", false, 5, eNoAction, 9, pdPASS, 5}));

TEST(NotifyWait, ClearsOnEntryOnlyWhenNothingIsPendingAndOnExitOnlyOnSuccess) {
  auto r = device_test::run([&] {
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    uint32_t v = 0;
    // Pending: the entry mask is ignored, the exit mask applies.
    xTaskGenericNotify(self, 2, 0xFF, eSetValueWithOverwrite, nullptr);
    EXPECT_TRUE(xTaskGenericNotifyWait(2, 0xFFFFFFFF, 0x0F, &v, 0));
    EXPECT_EQ(v, 0xFFu);
    // The exit mask is applied after v is filled: 0xFF without 0x0F leaves 0xF0. A clear mask of 0
    // changes nothing, so this call just reads the value.
    EXPECT_EQ(ulTaskGenericNotifyValueClear(self, 2, 0), 0xF0u);
    // Nothing pending: the entry mask applies; a time-out keeps the exit bits.
    EXPECT_FALSE(xTaskGenericNotifyWait(2, 0x30, 0xFFFFFFFF, &v, 3));
    // The entry mask turns 0xF0 into 0xC0, and v receives it although the wait failed.
    EXPECT_EQ(v, 0xC0u);
    EXPECT_EQ(xTaskGetTickCount(), 3u);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

TEST(NotifyWait, IndexesAreIndependentAndStateClearReportsPending) {
  auto r = device_test::run([&] {
    TaskHandle_t self = xTaskGetCurrentTaskHandle();
    xTaskNotifyIndexed(self, 1, 0x1, eSetBits);
    EXPECT_FALSE(xTaskGenericNotifyWait(2, 0, 0, nullptr, 0));
    EXPECT_FALSE(xTaskNotifyStateClear(self));        // index 0 never notified
    EXPECT_TRUE(xTaskGenericNotifyStateClear(self, 1));
    EXPECT_FALSE(xTaskGenericNotifyStateClear(self, 1));
    // Clearing the state twice left the value alone; the call returns it as it was before the mask
    // wipes it.
    EXPECT_EQ(ulTaskGenericNotifyValueClear(self, 1, 0xFFFFFFFF), 0x1u);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

TEST(NotifyTake, CountsGivesAndWakesTheWaiterWithTheCount) {
  Tasks tasks;
  std::vector<uint32_t> taken;
  auto r = device_test::run([&] {
    // At 12 the taker outranks the body, so it is already blocked in its first take when spawn
    // returns.
    TaskHandle_t t = tasks.spawn("Taker", 12, [&] {
      taken.push_back(ulTaskNotifyTake(pdFALSE, portMAX_DELAY));  // blocks: count 0
      vTaskDelay(1);                                              // two more gives meanwhile
      taken.push_back(ulTaskNotifyTake(pdTRUE, 0));
      taken.push_back(ulTaskNotifyTake(pdTRUE, 2));                // times out
    });
    EXPECT_EQ(eTaskGetState(t), eBlocked);
    xTaskNotifyGive(t);  // wakes it: it takes 1 and returns at once
    xTaskNotifyGive(t);
    xTaskNotifyGive(t);
    vTaskDelay(5);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  // The first take sees 1 and decrements it to 0. The next two gives arrive during its one-tick
  // delay, so the second take returns 2 and clears the count, and the last finds 0 after two
  // ticks.
  EXPECT_EQ(taken, (std::vector<uint32_t>{1, 2, 0}));
}

}  // namespace
