// The models on the virtual core: their events run in its virtual time,
// their lines set NVIC pending bits, and the core clock follows the tree.
#include <gtest/gtest.h>

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vcore.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/virtual_chip.h"

namespace vchip::siwx917 {
namespace {

struct BootState {
  CoreLink *link;
  uint64_t event_ran_at = 0;
  uint32_t clock_before = 0, clock_after = 0;
  bool line_pending = false;
};

void boot(void *argument) {
  auto *run = static_cast<BootState *>(argument);
  run->link->schedule_at(1000, [run] { run->event_ran_at = vcore_now_ns(); });
  CoreLink::EventId cancelled = run->link->schedule_at(500, [run] { run->event_ran_at = 1; });
  run->link->cancel(cancelled);
  // Bus accesses let virtual time pass in fast mode.
  while (run->event_ran_at == 0) (void)mmio_read32(SIWX917_M4CLK_STATUS_REG);
  run->link->raise_irq(SIWX917_IRQ_UDMA0);
  run->line_pending = vcore_irq_is_pending(SIWX917_IRQ_UDMA0);
  run->clock_before = vcore_core_clock_hz();
  mmio_write32(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
  mmio_write32(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
  mmio_write32(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);
  if (RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000) == RSI_OK) clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0);
  run->clock_after = vcore_core_clock_hz();
  vcore_finish(0);
}

TEST(VcoreLinkTest, ModelsRunOnTheVirtualCore) {
  vcore_reset();
  {
    VirtualChip virtual_chip(7);
    BootState run{&virtual_chip.link()};
    ASSERT_EQ(vcore_run(boot, &run), VCORE_RUN_FINISHED);
    EXPECT_GE(run.event_ran_at, 1000u);
    EXPECT_LT(run.event_ran_at, 1000u + 2 * VCORE_BUS_ACCESS_STEP_NS);
    EXPECT_TRUE(run.line_pending);
    EXPECT_EQ(run.clock_before, 40000000u);
    EXPECT_EQ(run.clock_after, 180000000u);
  }
  vcore_reset();
}

}  // namespace
}  // namespace vchip::siwx917
