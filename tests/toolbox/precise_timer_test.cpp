#include "toolbox/precise_timer.h"

#include <gtest/gtest.h>

#include "fake_runtime.h"

namespace {

class PreciseTimerTest : public testing::Test {
 protected:
  void SetUp() override { fake::reset_cycle_counter(); }
};

TEST_F(PreciseTimerTest, RecordsStartAndCycles) {
  fake::cycle_count = 1234;
  const PreciseTimer timer = precise_timer_create(10);
  EXPECT_EQ(timer.start, 1234u);
  EXPECT_EQ(timer.timeout, 1800u);
}

TEST_F(PreciseTimerTest, ExpiresAtTheTimeOutAcrossTheCounterWrap) {
  fake::cycle_count = 0xFFFFFF00u;
  const PreciseTimer timer = precise_timer_create(2);  // 360 cycles
  fake::cycle_count = 0xFFFFFF00u + 359u;               // wrapped past 0
  EXPECT_FALSE(precise_timer_is_expired(timer));
  fake::cycle_count = 0xFFFFFF00u + 360u;
  EXPECT_TRUE(precise_timer_is_expired(timer));
}

TEST_F(PreciseTimerTest, LargestTimeOutThatFits) {
  const uint32_t limit = 0xFFFFFFFFu / 180u;
  EXPECT_EQ(precise_timer_create(limit - 1).timeout, (limit - 1) * 180u);
}

TEST_F(PreciseTimerTest, ConditionTrueAtOnce) {
  const PreciseTimer timer = precise_timer_create(5);
  EXPECT_TRUE(precise_timer_wait_for(timer, [](void*) { return true; }, nullptr));
}

TEST_F(PreciseTimerTest, ZeroTimeOutGivesUpAfterOneRound) {
  int rounds = 0;
  const PreciseTimer timer = precise_timer_create(0);
  EXPECT_FALSE(precise_timer_wait_for(
      timer, [](void* c) { return ++*static_cast<int*>(c), false; }, &rounds));
  EXPECT_EQ(rounds, 1);
}

TEST_F(PreciseTimerTest, ConditionMetInTimeAfterSeveralRounds) {
  fake::cycle_step = 100;  // every counter read moves time on
  int rounds = 0;
  const PreciseTimer timer = precise_timer_create(10);  // 1800 cycles
  EXPECT_TRUE(precise_timer_wait_for(
      timer, [](void* c) { return ++*static_cast<int*>(c) == 3; }, &rounds));
  EXPECT_EQ(rounds, 3);
}

TEST_F(PreciseTimerTest, ConditionMetInTheRoundTheTimerExpiresIsATimeOut) {
  int rounds = 0;
  const PreciseTimer timer = precise_timer_create(1);  // 180 cycles
  EXPECT_FALSE(precise_timer_wait_for(
      timer,
      [](void* c) {
        fake::cycle_count += 180;  // the time-out passes during this round
        return ++*static_cast<int*>(c) == 1;
      },
      &rounds));
  EXPECT_EQ(rounds, 1);
}

TEST_F(PreciseTimerTest, NeverMetConditionEndsAtTheTimeOut) {
  fake::cycle_step = 50;
  int rounds = 0;
  const PreciseTimer timer = precise_timer_create(1);  // 180 cycles; one read per round
  EXPECT_FALSE(precise_timer_wait_for(
      timer, [](void* c) { return ++*static_cast<int*>(c), false; }, &rounds));
  // Reads after creation see 50, 100, 150, 200 cycles elapsed.
  EXPECT_EQ(rounds, 4);
}

using PreciseTimerDeathTest = PreciseTimerTest;

TEST_F(PreciseTimerDeathTest, TimeOutThatDoesNotFitIsFatal) {
  EXPECT_DEATH(precise_timer_create(0xFFFFFFFFu / 180u), "vuno_check failed");
}

TEST_F(PreciseTimerDeathTest, StoppedClockIsFatal) {
  fake::cycles_per_us = 0;
  EXPECT_DEATH(precise_timer_create(1), "vuno_check failed");
}

TEST_F(PreciseTimerDeathTest, NullConditionIsFatal) {
  const PreciseTimer timer = precise_timer_create(1);
  EXPECT_DEATH(precise_timer_wait_for(timer, nullptr, nullptr), "vuno_check failed");
}

}  // namespace
