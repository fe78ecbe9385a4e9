// Interrupts on the virtual core: masking by PRIMASK and BASEPRI, nesting
// by priority, handler context, switches requested from handlers, and the
// core registers the firmware programs.
#include <gtest/gtest.h>

#include "device_test.h"
#include "scheduler_support.h"

using namespace sched_test;

namespace {

enum class Mask { None, Basepri, Primask, KernelCritical };

struct MaskCase {
  Mask mask;
  unsigned level;      // NVIC level of the line (0..63)
  bool runs_masked;    // taken while the mask is still on
};
void PrintTo(const MaskCase &c, std::ostream *os) {
  static const char *const names[] = {"none", "basepri", "primask", "kernel_critical"};
  *os << names[(int)c.mask] << "_level_" << c.level;
}

class Masking : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masking, PendingLineWaitsForTheUnmaskUnlessMoreUrgentThanTheMask) {
  const MaskCase c = GetParam();
  Log log;
  auto r = device_test::run([&] {
    set_irq(kIrqA, c.level, [&] { log.push_back("isr"); });
    switch (c.mask) {
      case Mask::None: break;
      case Mask::Basepri: cm4_set_basepri(configMAX_SYSCALL_INTERRUPT_PRIORITY); break;
      case Mask::Primask: cm4_disable_irq(); break;
      case Mask::KernelCritical: taskENTER_CRITICAL(); break;
    }
    raise_irq(kIrqA);
    (void)mmio_read32(CM4_SCB_ICSR);  // a register access is a simulation point too
    log.push_back("masked");
    switch (c.mask) {
      case Mask::None: break;
      case Mask::Basepri: cm4_set_basepri(0); break;
      case Mask::Primask: cm4_enable_irq(); break;
      case Mask::KernelCritical: taskEXIT_CRITICAL(); break;
    }
    log.push_back("unmasked");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  if (c.runs_masked) {
    EXPECT_EQ(log, (Log{"isr", "masked", "unmasked"}));
  } else {
    EXPECT_EQ(log, (Log{"masked", "isr", "unmasked"}));
  }
}

// BASEPRI 0x14 is level 5: levels 0..4 stay unmasked, 5 and less urgent wait.
INSTANTIATE_TEST_SUITE_P(Table, Masking,
                         ::testing::Values(MaskCase{Mask::None, 20, true}, MaskCase{Mask::Basepri, 5, false},
                                           MaskCase{Mask::Basepri, 63, false}, MaskCase{Mask::Basepri, 4, true},
                                           MaskCase{Mask::Basepri, 0, true}, MaskCase{Mask::KernelCritical, 6, false},
                                           MaskCase{Mask::KernelCritical, 2, true}, MaskCase{Mask::Primask, 0, false},
                                           MaskCase{Mask::Primask, 40, false}));

struct NestCase {
  unsigned level_a, level_b;  // A runs first and raises B
  bool nested;               // B runs inside A
};
void PrintTo(const NestCase &c, std::ostream *os) { *os << "a_" << c.level_a << "_b_" << c.level_b; }

class Nesting : public ::testing::TestWithParam<NestCase> {};

TEST_P(Nesting, OnlyAMoreUrgentLinePreemptsARunningHandler) {
  const NestCase c = GetParam();
  Log log;
  auto r = device_test::run([&] {
    set_irq(kIrqB, c.level_b, [&] {
      log.push_back("B ipsr " + std::to_string(cm4_get_ipsr()));
    });
    set_irq(kIrqA, c.level_a, [&] {
      log.push_back("A in");
      raise_irq(kIrqB);
      log.push_back("A out");
    });
    raise_irq(kIrqA);
    log.push_back("thread ipsr " + std::to_string(cm4_get_ipsr()));
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  const std::string b = "B ipsr " + std::to_string(16 + kIrqB);
  if (c.nested) {
    EXPECT_EQ(log, (Log{"A in", b, "A out", "thread ipsr 0"}));
  } else {
    EXPECT_EQ(log, (Log{"A in", "A out", b, "thread ipsr 0"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Nesting,
                         ::testing::Values(NestCase{10, 6, true}, NestCase{6, 10, false}, NestCase{8, 8, false}));

// What a running handler's priority means can change while it runs: its
// own priority moved, or the grouping (PRIGROUP) changed so that two levels
// fall into one group. A line raised afterwards preempts by the new rule.
struct MovedCase {
  const char *name;
  unsigned level_a, level_b;  // A runs first, then raises B
  int a_moves_to;             // A's level once it runs, -1: unchanged
  int prigroup;               // PRIGROUP once A runs, -1: unchanged (0)
  bool nested;                // B runs inside A
};
void PrintTo(const MovedCase &c, std::ostream *os) { *os << c.name; }

class HandlerPriorityChange : public ::testing::TestWithParam<MovedCase> {};

TEST_P(HandlerPriorityChange, ALineRaisedAfterwardsPreemptsByTheNewRule) {
  const MovedCase c = GetParam();
  Log log;
  auto r = device_test::run([&] {
    set_irq(kIrqB, c.level_b, [&] { log.push_back("B"); });
    set_irq(kIrqA, c.level_a, [&] {
      if (c.a_moves_to >= 0) cm4_nvic_set_priority(kIrqA, (unsigned)c.a_moves_to);
      if (c.prigroup >= 0)
        mmio_write32(CM4_SCB_AIRCR, CM4_SCB_AIRCR_VECTKEY | ((uint32_t)c.prigroup << CM4_SCB_AIRCR_PRIGROUP_SHIFT));
      raise_irq(kIrqB);
      log.push_back("A out");
    });
    raise_irq(kIrqA);
    mmio_write32(CM4_SCB_AIRCR, CM4_SCB_AIRCR_VECTKEY);  // grouping back to the reset value
    log.push_back("thread");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  if (c.nested) {
    EXPECT_EQ(log, (Log{"B", "A out", "thread"}));
  } else {
    EXPECT_EQ(log, (Log{"A out", "B", "thread"}));
  }
}

// Levels are register values >> 2: level 8 is 0x20 and level 10 is 0x28.
// PRIGROUP 4 keeps bits [7:5] as the group, so both are group 0x20;
// PRIGROUP 2 keeps [7:3], where they differ.
INSTANTIATE_TEST_SUITE_P(Table, HandlerPriorityChange,
                         ::testing::Values(MovedCase{"a_moved_above_b", 10, 6, 4, -1, false},
                                           MovedCase{"a_moved_below_b", 4, 10, 20, -1, true},
                                           MovedCase{"a_unchanged", 10, 6, -1, -1, true},
                                           MovedCase{"one_group_after_prigroup", 10, 8, -1, 4, false},
                                           MovedCase{"two_groups_after_prigroup", 10, 8, -1, 2, true}));

// A line pended behind one the mask holds off is taken at once when it is
// more urgent than the mask: the core's answer to "does the pending one
// preempt" follows the newcomer, not the line that was already waiting.
TEST(MaskedLines, AMoreUrgentLinePendedBehindAHeldOffOneIsTakenAtOnce) {
  Log log;
  auto r = device_test::run([&] {
    set_irq(kIrqA, 4, [&] { log.push_back("A"); });
    set_irq(kIrqB, 12, [&] { log.push_back("B"); });
    cm4_set_basepri(10u << 2);
    raise_irq(kIrqB);
    log.push_back("B held");
    raise_irq(kIrqA);
    log.push_back("A pended");
    cm4_set_basepri(0);
    log.push_back("unmasked");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"B held", "A", "A pended", "B", "unmasked"}));
}

// VECTPENDING names the most urgent pending, enabled exception (the lower
// number on a tie) after every kind of change: lines pended and cleared,
// enabled and disabled while pending, a priority moved. PRIMASK holds
// everything off, and every line is cleared before it is lifted.
struct VectStep {
  enum Op { Pend, Clear, Enable, Disable, Level } op;
  unsigned irq;
  unsigned level;       // for Level
  unsigned vectpending;  // expected afterwards: an exception number, 0 none
};

TEST(CoreRegisters, VectPendingIsTheMostUrgentPendingEnabledLineAfterEachChange) {
  constexpr unsigned kX = 30, kY = 31, kZ = 32;  // exceptions 46, 47, 48
  const VectStep steps[] = {
      {VectStep::Pend, kY, 0, 0},            // pending but disabled
      {VectStep::Enable, kY, 0, 47},
      {VectStep::Enable, kX, 0, 47},         // enabled but not pending
      {VectStep::Pend, kX, 0, 46},           // same level: the lower number
      {VectStep::Pend, kZ, 0, 46},           // disabled
      {VectStep::Enable, kZ, 0, 48},         // more urgent
      {VectStep::Pend, kY, 0, 48},           // already pending: nothing changes
      {VectStep::Level, kZ, 20, 46},         // now the least urgent
      {VectStep::Level, kY, 11, 47},         // now the most urgent
      {VectStep::Clear, kY, 0, 46},
      {VectStep::Clear, kX, 0, 48},
      {VectStep::Level, kZ, 2, 48},
      {VectStep::Pend, kX, 0, 48},           // less urgent than the best
      {VectStep::Disable, kX, 0, 48},        // not the best
      {VectStep::Disable, kZ, 0, 0},         // the best: nothing enabled is left
      {VectStep::Enable, kX, 0, 46},
      {VectStep::Clear, kX, 0, 0},
      {VectStep::Enable, kZ, 0, 48},
      {VectStep::Clear, kZ, 0, 0},
  };
  std::vector<unsigned> seen, expected;
  auto r = device_test::run([&] {
    cm4_disable_irq();
    cm4_nvic_set_priority(kX, 12);
    cm4_nvic_set_priority(kY, 12);
    cm4_nvic_set_priority(kZ, 6);
    for (const VectStep &step : steps) {
      switch (step.op) {
        case VectStep::Pend: cm4_nvic_set_pending(step.irq); break;
        case VectStep::Clear: cm4_nvic_clear_pending(step.irq); break;
        case VectStep::Enable: cm4_nvic_enable(step.irq); break;
        case VectStep::Disable: cm4_nvic_disable(step.irq); break;
        case VectStep::Level: cm4_nvic_set_priority(step.irq, step.level); break;
      }
      seen.push_back((mmio_read32(CM4_SCB_ICSR) >> 12) & 0x1FFu);
      expected.push_back(step.vectpending);
    }
    for (unsigned irq : {kX, kY, kZ}) {
      cm4_nvic_disable(irq);
      cm4_nvic_clear_pending(irq);
    }
    cm4_enable_irq();
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(seen, expected);
}

TEST(HandlerContext, CurrentTaskIsTheInterruptedOneAndASwitchWaitsForTheHandlerEnd) {
  Tasks tasks;
  Log log;
  TaskHandle_t seen_current = nullptr;
  auto r = device_test::run([&] {
    TaskHandle_t high = tasks.spawn("High", 12, [&] {
      ulTaskNotifyTake(pdTRUE, portMAX_DELAY);
      log.push_back("high");
    });
    set_irq(kIrqA, 10, [&] {
      seen_current = xTaskGetCurrentTaskHandle();
      BaseType_t woken = pdFALSE;
      vTaskNotifyGiveFromISR(high, &woken);
      EXPECT_EQ(woken, pdTRUE);
      portYIELD_FROM_ISR(woken);
      log.push_back("isr end");
    });
    raise_irq(kIrqA);
    log.push_back("body");
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(log, (Log{"isr end", "high", "body"}));
  EXPECT_NE(seen_current, nullptr);
  EXPECT_STREQ(pcTaskGetName(seen_current), "TestMain");
}

TEST(HandlerContext, CriticalSectionFromIsrRestoresTheExactBasepri) {
  std::vector<uint32_t> seen;
  auto r = device_test::run([&] {
    set_irq(kIrqA, 3, [&] {  // unmasked by the kernel: runs inside the section below
      UBaseType_t outer = taskENTER_CRITICAL_FROM_ISR();
      seen.push_back(outer);
      seen.push_back(cm4_get_basepri());
      taskEXIT_CRITICAL_FROM_ISR(outer);
      seen.push_back(cm4_get_basepri());
    });
    cm4_set_basepri(0x40);
    raise_irq(kIrqA);
    cm4_set_basepri(0);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x40, configMAX_SYSCALL_INTERRUPT_PRIORITY, 0x40}));
}

TEST(CoreRegisters, PrioritiesEnablesAndSystemHandlersReadBackAsProgrammed) {
  auto r = device_test::run([&] {
    cm4_nvic_set_priority(33, 10);
    EXPECT_EQ(mmio_read8(CM4_NVIC_IPR(33)), 10u << 2);
    EXPECT_EQ(cm4_nvic_get_priority(33), 10u);
    cm4_nvic_enable(33);
    EXPECT_TRUE(vcore_irq_is_enabled(33));
    EXPECT_EQ(mmio_read32(CM4_NVIC_ISER(1)) & (1u << 1), 1u << 1);
    cm4_nvic_disable(33);
    EXPECT_FALSE(vcore_irq_is_enabled(33));
    // PendSV and SysTick were put at the lowest priority by the kernel.
    EXPECT_EQ(mmio_read32(CM4_SCB_SHPR3) >> 16, 0xFCFCu);
    mmio_write32(CM4_SCB_SHCSR, CM4_SCB_SHCSR_BUSFAULTENA);
    EXPECT_EQ(mmio_read32(CM4_SCB_SHCSR) & CM4_SCB_SHCSR_BUSFAULTENA, CM4_SCB_SHCSR_BUSFAULTENA);
    EXPECT_EQ(mmio_read32(CM4_SYSTICK_LOAD), 179999u);
    EXPECT_EQ(mmio_read32(CM4_SCB_ICSR) & CM4_SCB_ICSR_VECTACTIVE_MASK, 0u);
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
}

TEST(CoreRegisters, CycleCounterRunsAtTheCoreClockOnceEnabled) {
  uint32_t frozen = 1, per_ms = 0;
  auto r = device_test::run([&] {
    frozen = mmio_read32(CM4_DWT_CYCCNT);  // not enabled yet
    mmio_write32(CM4_DEMCR, CM4_DEMCR_TRCENA);
    mmio_write32(CM4_DWT_CYCCNT, 0);
    mmio_write32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
    const uint32_t c0 = mmio_read32(CM4_DWT_CYCCNT);
    vTaskDelay(1);
    per_ms = mmio_read32(CM4_DWT_CYCCNT) - c0;
  });
  EXPECT_FALSE(r.halted) << r.halt_reason;
  EXPECT_EQ(frozen, 0u);
  // A tick is 180000 cycles; the delay started a little after a tick.
  EXPECT_GT(per_ms, 170000u);
  EXPECT_LE(per_ms, 180000u);
}

struct FaultRecord {
  uint32_t cfsr = 0, hfsr = 0, bfar = 0, ipsr = 0;
};
FaultRecord fault_seen;

class Faults : public ::testing::TestWithParam<bool> {};

// An unmapped access is a precise bus fault: BusFault when SHCSR enables
// it, else escalated to HardFault; the fault registers tell where.
TEST_P(Faults, UnmappedAccessFaultsWithTheAddressInBfar) {
  const bool bus_fault_enabled = GetParam();
  fault_seen = {};
  auto r = device_test::run([&] {
    if (bus_fault_enabled) mmio_write32(CM4_SCB_SHCSR, CM4_SCB_SHCSR_BUSFAULTENA);
    (void)mmio_read32(0x40001234u);
    ADD_FAILURE() << "the fault handler halts";
  });
  EXPECT_TRUE(r.halted);
  EXPECT_EQ(r.halt_reason, bus_fault_enabled ? "BusFault" : "HardFault");
  EXPECT_EQ(fault_seen.ipsr, bus_fault_enabled ? VCORE_EXC_BUSFAULT : VCORE_EXC_HARDFAULT);
  EXPECT_EQ(fault_seen.bfar, 0x40001234u);
  EXPECT_EQ(fault_seen.cfsr, CM4_SCB_CFSR_PRECISERR | CM4_SCB_CFSR_BFARVALID);
  EXPECT_EQ(fault_seen.hfsr, bus_fault_enabled ? 0u : CM4_SCB_HFSR_FORCED);
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                           return std::string(i.param ? "bus_fault_enabled" : "escalated");
                         });

void record_fault() {
  fault_seen.ipsr = cm4_get_ipsr();
  fault_seen.cfsr = mmio_read32(CM4_SCB_CFSR);
  fault_seen.hfsr = mmio_read32(CM4_SCB_HFSR);
  fault_seen.bfar = mmio_read32(CM4_SCB_BFAR);
}

}  // namespace

extern "C" void HardFault_Handler(void) {
  record_fault();
  vcore_halt("HardFault");
}
extern "C" void BusFault_Handler(void) {
  record_fault();
  vcore_halt("BusFault");
}
