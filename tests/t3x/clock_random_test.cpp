// Clock set-up, cycle counter and the random-number generator.
#include <gtest/gtest.h>

#include <cstring>

#include "cm4.h"
#include "hal_fixture.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vcore.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/clock.h"
#include "vuno_hal/cortex.h"
#include "vuno_hal/interrupt.h"
#include "vuno_hal/random.h"

namespace {

using hal_test::chip;

// The figures follow from 180 MHz: 180000000 / 1000000 is 180 cycles per microsecond, and
// 180000000 / 1000 is 180000 cycles per tick. SysTick counts from LOAD down through 0, so LOAD is
// one less, 179999.
TEST(HalClock, InitRunsTheCoreAt180MHzWithA1kHzTick) {
  auto out = hal_test::run([] {
    EXPECT_EQ(SystemCoreClock, 180000000u);
    EXPECT_EQ(vuno_hal_cpu_get_cycles_per_us(), 180u);
    EXPECT_EQ(mmio_read32(CM4_SYSTICK_LOAD), 179999u);
    EXPECT_EQ(vcore_exception_priority(VCORE_EXC_SYSTICK), 15u << 2);
    EXPECT_EQ(chip().clocks().intf_pll_hz(), 160000000u);
    EXPECT_NE(mmio_read32(SIWX917_ULPCFG_CLK_EN_REG) & SIWX917_ULPCFG_CLK_EN_ULP_REF, 0u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(out.log.find("[VunoHalClock] \033[0mInit OK\r\n"), std::string::npos);
}

TEST(HalClock, CycleCounterRunsFromTheEarlyInit) {
  auto out = hal_test::run([] {
    const uint32_t before = vuno_hal_cpu_get_cycle_count();
    const uint32_t after = vuno_hal_cpu_get_cycle_count();
    // Strictly greater, because a stopped counter would return the same value twice.
    EXPECT_GT(after, before);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalClock, QspiClockRefusesLargeDividersAndAbsentPlls) {
  auto out = hal_test::run(
      [] {
        // The PLL is off for this call too, yet the answer is the parameter error: the divider is
        // judged before the clock source.
        EXPECT_EQ(vuno_hal_qspi_flash_clk_config(VunoHalQspiClockSourceIntfPll, false, false, 64), INVALID_PARAMETERS);
        // The interface PLL has not been started.
        EXPECT_EQ(vuno_hal_qspi_flash_clk_config(VunoHalQspiClockSourceIntfPll, false, false, 1),
                  ERROR_CLOCK_NOT_ENABLED);
        // The gate is on even though neither call succeeded.
        EXPECT_TRUE(chip().gates().on(VunoHalBusQSPI_CLK));
      },
      {.clock_init = false});
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

TEST(HalRandom, FiveBytesTakeTwoWordsAndLeaveTheRestOfTheBuffer) {
  auto out = hal_test::run([] {
    vuno_hal_random_init();
    uint8_t buffer[8];
    std::memset(buffer, 0xEE, sizeof buffer);
    const uint64_t before = chip().hwrng().words_read();
    vuno_hal_random_fill_buf(buffer, 5);
    // Five bytes need two 32-bit words. The three spare bytes of the second word must be dropped,
    // so buffer[5] to buffer[7] keep the 0xEE marker.
    EXPECT_EQ(chip().hwrng().words_read() - before, 2u);
    EXPECT_EQ(buffer[5], 0xEE);
    EXPECT_EQ(buffer[7], 0xEE);
    EXPECT_EQ(mmio_read32(SIWX917_HWRNG_CTRL_REG), 0u);  // the generator is off again
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(out.log.find("[RNG] \033[0mInitializing RNG\r\n"), std::string::npos);
}

// An interrupt that fills a buffer of its own while a thread is filling a
// large one must not switch the generator off under the thread.
uint8_t isr_buffer[4];
void fill_from_isr(void *) { vuno_hal_random_fill_buf(isr_buffer, sizeof isr_buffer); }

TEST(HalRandom, ConcurrentFillsNeverReadTheGeneratorSwitchedOff) {
  // Static so that the lambda, which captures nothing, can reach it.
  static uint32_t words[1024];
  auto out = hal_test::run([] {
    vuno_hal_random_init();
    vuno_hal_interrupt_set_isr(VunoHalInterruptIdTimer0, fill_from_isr, nullptr);
    // The interrupt is raised in the middle of the fill.
    vcore_event_after(2000, [](void *) { vcore_irq_set_pending(2); }, nullptr);
    vuno_hal_random_fill_buf(reinterpret_cast<uint8_t *>(words), sizeof words);
    // Waits for the interrupt to be neither pending nor active. The counter read keeps virtual
    // time moving between polls.
    for (;;) {
      if (!vcore_irq_is_pending(2) && !vcore_irq_is_active(2)) break;
      (void)vuno_hal_cpu_get_cycle_count();
    }
    unsigned zeros = 0;
    // A zero word is taken as a read with the generator off. A uniform source would give one by
    // chance in about one run of 4 million (2^32 / 1024).
    for (uint32_t w : words) zeros += w == 0;
    EXPECT_EQ(zeros, 0u);
    // Proves that the interrupt ran. Had it not been raised yet, the wait loop would have ended at
    // once and the zero count would say nothing about concurrent fills.
    EXPECT_GT(vuno_hal_interrupt_get_time_in_isr_total(), 0u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
}

}  // namespace
