// Fault reports: exact texts before the crash report.
#include <gtest/gtest.h>

#include <string>

#include "cm4.h"
#include "hal_fixture.h"
#include "vcore.h"
#include "vuno_hal/interrupt.h"

namespace {

// One fault to inject and the texts it must produce. cfsr and address go to vcore_fault unchanged,
// except in the HardFault case, which uses neither. An empty report means that nothing may be
// printed between the interrupt init line and the crash.
struct FaultCase {
  const char *name;
  unsigned exception;
  uint32_t cfsr;
  uint32_t address;
  const char *report;  // what precedes the crash report
  const char *reason;  // the crash message
};

// Bits of the Cortex-M CFSR register: memory management faults in bits 0 to 7, bus faults in 8 to
// 15, usage faults from 16 up.
constexpr uint32_t kBfarValid = 1u << 15, kPrecise = 1u << 9, kStacking = 1u << 12, kLazy = 1u << 13;
constexpr uint32_t kMmarValid = 1u << 7, kMstkErr = 1u << 4;
constexpr uint32_t kDivByZero = 1u << 25, kUndefInstr = 1u << 16, kUnaligned = 1u << 24;

// Where two cause bits are set, the report names the higher one first: lazy stacking (13) before
// stacking (12), division (25) before unaligned access (24). For MemManage the message depends on
// the address when it is valid: 0x10 counts as a null pointer, 0x20000000 as an MPU fault.
const FaultCase kCases[] = {
    {"BusFaultAtNull", VCORE_EXC_BUSFAULT, kPrecise | kBfarValid, 0,
     "\r\n\033[0;31mBus fault:\r\n - precise data access\r\n -- at 0x00000000\r\n -- NULL pointer dereference"
     "\033[0m\r\n",
     "BusFault"},
    {"BusFaultAtAddress", VCORE_EXC_BUSFAULT, kPrecise | kBfarValid, 0x000ABC10u,
     "\r\n\033[0;31mBus fault:\r\n - precise data access\r\n -- at 0x000abc10\r\n\033[0m\r\n", "BusFault"},
    {"BusFaultStackingInOrder", VCORE_EXC_BUSFAULT, kStacking | kLazy, 0,
     "\r\n\033[0;31mBus fault:\r\n - lazy stacking for exception entry\r\n - stacking for exception entry\r\n"
     "\033[0m\r\n",
     "BusFault"},
    {"UsageFaultWithoutBits", VCORE_EXC_USAGEFAULT, 0, 0,
     "\r\n\033[0;31mUsage fault\r\npossible stack overflow\r\n\033[0m", "UsageFault"},
    {"UsageFaultDivision", VCORE_EXC_USAGEFAULT, kDivByZero | kUnaligned, 0,
     "\r\n\033[0;31mUsage fault\r\n - division by zero\r\n - unaligned access\r\npossible stack overflow\r\n\033[0m",
     "UsageFault"},
    {"UsageFaultUndefined", VCORE_EXC_USAGEFAULT, kUndefInstr, 0,
     "\r\n\033[0;31mUsage fault\r\n - undefined instruction\r\npossible stack overflow\r\n\033[0m", "UsageFault"},
    {"MemManageNull", VCORE_EXC_MEMMANAGE, kMmarValid, 0x10u, "", "NULL pointer dereference"},
    {"MemManageHigh", VCORE_EXC_MEMMANAGE, kMmarValid, 0x20000000u, "", "MPU fault, possibly stack overflow"},
    {"MemManageStacking", VCORE_EXC_MEMMANAGE, kMstkErr, 0, "", "MemManage fault, possibly stack overflow"},
    {"MemManagePlain", VCORE_EXC_MEMMANAGE, 0, 0, "", "MemManage"},
    {"HardFault", VCORE_EXC_HARDFAULT, 0, 0, "", "HardFault"},
};

class HalFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(HalFault, PrintsItsReportThenCrashes) {
  static FaultCase c;
  // Assigned apart from the declaration because a static initialiser runs only once per process,
  // while the parameter differs for each case.
  c = GetParam();
  auto out = hal_test::run([] {
    // Its "Init OK" line marks where the report starts in the log, so it has to come before the
    // fault.
    vuno_hal_interrupt_init();
    if (c.exception == VCORE_EXC_HARDFAULT) {
      mmio_write32(CM4_SCB_SHCSR, 0);  // a configurable fault escalates
      vcore_fault(VCORE_EXC_USAGEFAULT, 0, 0);
    } else {
      vcore_fault(c.exception, c.cfsr, c.address);
    }
  });
  ASSERT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, c.reason);
  const std::string crash = "\r\n\033[0;31m[CRASH]";
  const size_t at = out.log.find(crash);
  ASSERT_NE(at, std::string::npos) << out.log;
  const std::string init_ok = "[VunoHalInterrupt] \033[0mInit OK\r\n";
  const size_t report_start = out.log.find(init_ok) + init_ok.size();
  // Compares the whole stretch between the init line and the crash marker, so any extra output
  // there fails the case.
  EXPECT_EQ(out.log.substr(report_start, at - report_start), c.report);
  // Searching from the crash marker on keeps a match inside the report from counting.
  EXPECT_NE(out.log.find(std::string("] ") + c.reason, at), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Reports, HalFault, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.name); });

TEST(HalFaultNmi, CrashesWithItsHandlerName) {
  auto out = hal_test::run([] {
    vcore_exception_set_pending(VCORE_EXC_NMI);
    // The pended NMI is to be taken by this barrier, before the lambda can return and end the run
    // normally.
    cm4_dsb();
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "NMIHandler");
  EXPECT_NE(out.log.find("[ISR NMI] NMIHandler"), std::string::npos);
}

}  // namespace
