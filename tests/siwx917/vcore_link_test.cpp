// The models on the virtual core: their events run in its virtual time,
// in order, cancelled or not, with their records reused; their lines set
// NVIC pending bits, and the core clock follows the tree.
#include <gtest/gtest.h>

#include <string>

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vcore.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/vcore_link.h"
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

struct EventsState {
  VcoreLink *link;
  std::string order;
  CoreLink::EventId a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
  bool done = false;
  size_t records_before_chain = 0, records_after_chain = 0;
  unsigned chain_left = 100;
};

// Lets virtual time pass until `done`, for a virtual millisecond at most
// (the events waited for are due within microseconds).
void wait_until(const bool &done) {
  const uint64_t limit = vcore_now_ns() + 1000000;
  while (!done && vcore_now_ns() < limit) (void)mmio_read32(SIWX917_M4CLK_STATUS_REG);
}

void chain_step(EventsState *run) {
  if (--run->chain_left == 0) {
    run->done = true;
    return;
  }
  run->link->schedule_at(run->link->now_ns() + 10, [run] { chain_step(run); });
}

void events(void *argument) {
  auto *run = static_cast<EventsState *>(argument);
  VcoreLink &link = *run->link;
  const uint64_t t = link.now_ns() + 1000;
  // A, when it runs, schedules D and E at its own time (after B, scheduled
  // before them), cancels its own id, which its record now holds D under,
  // and cancels C before it is due.
  run->a = link.schedule_at(t, [run, t] {
    run->order += 'A';
    run->d = run->link->schedule_at(t, [run] { run->order += 'D'; });
    run->link->cancel(run->a);
    run->link->cancel(run->c);
    run->e = run->link->schedule_at(t, [run] { run->order += 'E'; });
  });
  run->b = link.schedule_at(t, [run] { run->order += 'B'; });
  run->c = link.schedule_at(t + 1000, [run] { run->order += 'C'; });
  // F schedules G and then cancels every id that already ran or was
  // cancelled, its own included.
  run->f = link.schedule_at(t + 2000, [run] {
    run->order += 'F';
    run->g = run->link->schedule_at(run->link->now_ns(), [run] {
      run->order += 'G';
      run->done = true;
    });
    for (CoreLink::EventId id : {run->f, run->a, run->b, run->c, run->d, run->e}) run->link->cancel(id);
  });
  wait_until(run->done);

  // H takes a record the old ids named; cancelling them all again, an
  // unknown id and kNoEvent leaves it to run.
  run->done = false;
  link.schedule_at(link.now_ns() + 500, [run] {
    run->order += 'H';
    run->done = true;
  });
  for (CoreLink::EventId id : {run->a, run->b, run->c, run->d, run->e, run->f, run->g, CoreLink::EventId{0xFFFF00000007},
                               CoreLink::kNoEvent})
    link.cancel(id);
  wait_until(run->done);

  // A hundred events one after another hold no more records than were
  // already there.
  run->records_before_chain = link.records();
  run->done = false;
  link.schedule_at(link.now_ns() + 10, [run] { chain_step(run); });
  wait_until(run->done);
  run->records_after_chain = link.records();
  vcore_finish(0);
}

TEST(VcoreLinkTest, EventsRunInOrderAndStaleIdsCancelNothingWhenTheirRecordsAreReused) {
  vcore_reset();
  {
    VirtualChip virtual_chip(7);
    auto &link = static_cast<VcoreLink &>(virtual_chip.link());
    EventsState run{&link};
    ASSERT_EQ(vcore_run(events, &run), VCORE_RUN_FINISHED);
    EXPECT_EQ(run.order, "ABDEFGH");
    EXPECT_EQ(run.chain_left, 0u);
    EXPECT_GT(run.records_before_chain, 0u);
    EXPECT_EQ(run.records_after_chain, run.records_before_chain);
  }
  vcore_reset();
}

}  // namespace
}  // namespace vchip::siwx917
