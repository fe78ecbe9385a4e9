// Host fault signals in firmware become the firmware's own fault reports.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "hal_fixture.h"
#include "vuno_hal/interrupt.h"
#include "world/fault_signals.h"

namespace {

// Provokes host signals inside the simulated firmware and checks that each halts the run with the
// matching fault name and report text. The handlers are installed before the run and the
// interrupts set up inside it, ahead of the fault. The fault is passed through a static pointer
// because the lambda given to run() captures nothing.
hal_test::Outcome run_faulting(void (*fault)()) {
  static void (*body)();
  body = fault;
  world::install_fault_signals();
  return hal_test::run([] {
    vuno_hal_interrupt_init();
    body();
  });
}

uint8_t *no_access_page;

TEST(FaultSignals, ASegmentationFaultIsAPreciseBusFaultAtItsAddress) {
  no_access_page = static_cast<uint8_t *>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(no_access_page, MAP_FAILED);
  // volatile keeps the read although its value is dropped. The offset 0x10 shows that the report
  // gives the exact address and not the start of the page.
  auto out = run_faulting([] { (void)*reinterpret_cast<volatile uint8_t *>(no_access_page + 0x10); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "BusFault");
  char at[32];
  // The report has room for 32 bits, so a 64-bit host address is cut to its low half:
  // 0x7f1234567010 is expected as 0x34567010.
  std::snprintf(at, sizeof at, " -- at 0x%08x\r\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(no_access_page + 0x10)));
  EXPECT_NE(out.log.find(std::string("Bus fault:\r\n - precise data access\r\n") + at), std::string::npos) << out.log;
  EXPECT_NE(out.log.find("[ISR BusFault] BusFault"), std::string::npos);
  munmap(no_access_page, 4096);
}

TEST(FaultSignals, AnArithmeticFaultIsADivisionByZero) {
  auto out = run_faulting([] { std::raise(SIGFPE); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "UsageFault");
  EXPECT_NE(out.log.find("Usage fault\r\n - division by zero\r\n"), std::string::npos);
}

TEST(FaultSignals, AnIllegalInstructionIsAnUndefinedInstruction) {
  auto out = run_faulting([] { std::raise(SIGILL); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "UsageFault");
  EXPECT_NE(out.log.find("Usage fault\r\n - undefined instruction\r\n"), std::string::npos);
}

}  // namespace
