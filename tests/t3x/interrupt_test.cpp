// The interrupt registry, the kernel exceptions' priorities and the
// exception names.
#include <gtest/gtest.h>

#include <string>

#include "cm4.h"
#include "hal_fixture.h"
#include "vcore.h"
#include "vuno/hal_calls.h"
#include "vuno/log.h"
#include "vuno_hal/interrupt.h"

namespace {

struct PriorityCase {
  VunoHalInterruptPriority priority;
  uint32_t hardware;
};

class HalInterruptPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(HalInterruptPriority, ProgramsTenMinusTheValueAndEnablesTheLine) {
  // Static, so the captureless body can reach it. The value is assigned on its own line because a
  // static's initialiser would run for the first parameter only.
  static PriorityCase c;
  c = GetParam();
  auto out = hal_test::run([] {
    vuno_hal_interrupt_set_isr_ex(VunoHalInterruptIdQEI, c.priority, [](void *) {}, nullptr);
    EXPECT_EQ(cm4_nvic_get_priority(49), c.hardware);
    EXPECT_TRUE(vcore_irq_is_enabled(49));
    // A null routine gives the slot back, and the line has to go off with it.
    vuno_hal_interrupt_set_isr(VunoHalInterruptIdQEI, nullptr, nullptr);
    EXPECT_FALSE(vcore_irq_is_enabled(49));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

// With hardware = 10 - value, the four levels stand for the values -3, 0, 3 and 6.
INSTANTIATE_TEST_SUITE_P(Levels, HalInterruptPriority,
                         ::testing::Values(PriorityCase{VunoHalInterruptPriorityLowest, 13},
                                           PriorityCase{VunoHalInterruptPriorityNormal, 10},
                                           PriorityCase{VunoHalInterruptPriorityHighest, 7},
                                           PriorityCase{VunoHalInterruptPriorityKamiSama, 4}),
                         [](const ::testing::TestParamInfo<PriorityCase> &info) {
                           // The hardware number differs in each case, so it makes a unique test
                           // name such as Hardware13.
                           return "Hardware" + std::to_string(info.param.hardware);
                         });

class HalInterruptBadPriority : public ::testing::TestWithParam<int> {};

TEST_P(HalInterruptBadPriority, IsFatal) {
  static int priority;
  priority = GetParam();
  auto out = hal_test::run([] {
    vuno_hal_interrupt_set_isr_ex(VunoHalInterruptIdTimer0, static_cast<VunoHalInterruptPriority>(priority),
                                  [](void *) {}, nullptr);
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

// 4 and 5 fall in the gap between Highest (10 - 7 = 3) and KamiSama (10 - 4 = 6); -4 and 7 lie one
// step outside the two ends.
INSTANTIATE_TEST_SUITE_P(Values, HalInterruptBadPriority, ::testing::Values(4, 5, -4, 7));

TEST(HalInterrupt, TimedDispatchCallsTheRoutineWithItsContext) {
  static int calls;
  static void *seen;
  auto out = hal_test::run([] {
    vuno_hal_interrupt_set_isr(
        VunoHalInterruptIdTimer2,
        [](void *context) {
          ++calls;
          seen = context;
          // The counter reads give the routine some length, so the total time in interrupts has
          // something to grow by.
          for (int n = 0; n < 10; ++n) (void)vuno_hal_cpu_get_cycle_count();
        },
        &calls);
    const uint32_t before = vuno_hal_interrupt_get_time_in_isr_total();
    vcore_irq_set_pending(4);
    cm4_dsb();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, &calls);
    EXPECT_GT(vuno_hal_interrupt_get_time_in_isr_total(), before);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalInterrupt, ASecondRoutineOnATakenSlotIsFatal) {
  auto out = hal_test::run([] {
    vuno_hal_interrupt_set_isr(VunoHalInterruptIdTimer1, [](void *) {}, nullptr);
    VUNO_LOG_I("Test", "first taken");
    vuno_hal_interrupt_set_isr(VunoHalInterruptIdTimer1, [](void *) {}, nullptr);
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  // The first registration went through; the second one stopped the task.
  const size_t first = out.log.find("first taken");
  // The position is the starting point of the next search, so a crash logged before the first
  // registration finished would not satisfy it.
  ASSERT_NE(first, std::string::npos) << out.log;
  EXPECT_NE(out.log.find("[CRASH][TestMain] vuno_check failed", first), std::string::npos) << out.log;
}

TEST(HalInterrupt, AnInterruptOnAnEmptySlotIsFatal) {
  auto out = hal_test::run([] {
    cm4_nvic_enable(5);
    vcore_irq_set_pending(5);
    cm4_dsb();
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_NE(out.log.find("[ISR TIMER3] vuno_check failed"), std::string::npos);
}

TEST(HalInterrupt, AnIndexAboveFourIsFatal) {
  auto out = hal_test::run([] { vuno_hal_interrupt_set_isr(VunoHalInterruptIdMax, [](void *) {}, nullptr); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  EXPECT_NE(out.log.find("[CRASH][TestMain] vuno_check failed"), std::string::npos) << out.log;
}

TEST(HalInterrupt, InitSetsTheKernelExceptionsAndEnablesTheFaults) {
  auto out = hal_test::run([] {
    vuno_hal_interrupt_init();
    EXPECT_EQ(vcore_exception_priority(VCORE_EXC_SVCALL), 0u);
    // The expected value is level 15 in its shifted register form, 15 << 2 = 60. SVCall at 0 has
    // the most urgent configurable level.
    EXPECT_EQ(vcore_exception_priority(VCORE_EXC_PENDSV), 15u << 2);
    // Bits 16 to 18 enable the memory management, bus and usage faults; comparing with the whole
    // mask requires the three together.
    EXPECT_EQ(mmio_read32(CM4_SCB_SHCSR) & 0x70000u, 0x70000u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(out.log.find("[VunoHalInterrupt] \033[0mInit OK\r\n"), std::string::npos);
}

TEST(HalInterrupt, ExceptionNames) {
  struct Case {
    uint8_t number;
    const char *name;
  };
  static constexpr Case kCases[] = {
      {0, nullptr},        {1, nullptr},           {2, "NMI"},           {3, "HardFault"},
      {4, "MemMgmt"},      {5, "BusFault"},        {6, "UsageFault"},    {7, nullptr},
      {11, "SVC"},         {12, "DebugMon"},       {13, nullptr},        {14, "PendSV"},
      {15, "SysTick"},     {16, nullptr},          {17, nullptr},        {18, "TIMER0"},
      {21, "TIMER3"},      {25, nullptr},          {28, "ULPSS_UART"},   {34, "ULP_EGPIO_PIN"},
      {36, nullptr},       {49, "UDMA0"},          {54, "USART0"},       {55, "UART1"},
      {56, nullptr},       {65, "QEI"},            {66, "EGPIO_GROUP_0"}, {68, "EGPIO_PIN_0"},
      {75, "EGPIO_PIN_7"}, {80, "I2S0"},           {81, nullptr},        {85, "PLL_CLOCK"},
      {90, "TASS_P2P"},    {91, nullptr},          {255, nullptr},
  };
  for (const Case &c : kCases) {
    const char *name = vuno_hal_interrupt_get_name(c.number);
    if (c.name == nullptr) {
      // The cast makes a failure print a number, since a uint8_t would be streamed as a character.
      EXPECT_EQ(name, nullptr) << unsigned(c.number);
    } else {
      EXPECT_STREQ(name, c.name) << unsigned(c.number);
    }
  }
  unsigned named = 0;
  // The table above is a sample, so the total over the 256 possible numbers catches a name added
  // or lost elsewhere. The counter is wider than uint8_t because that type could never reach 256
  // and end the loop.
  for (unsigned n = 0; n < 256; ++n) named += vuno_hal_interrupt_get_name(static_cast<uint8_t>(n)) != nullptr;
  EXPECT_EQ(named, 60u);
}

}  // namespace
