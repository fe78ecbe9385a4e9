// The crash report as a person reads it: golden texts for each origin
// (thread, interrupt with and without a name, main), and the reboot path.
#include <gtest/gtest.h>

#include <ostream>
#include <regex>
#include <string>

#include "FreeRTOS.h"
#include "support/fake_hal.h"
#include "support/log_capture.h"
#include "support/sim_run.h"
#include "task.h"
#include "vuno/check.h"
#include "vuno/heap.h"

namespace {

// The report from its origin on. lr is the caller's return address, which
// no golden text can know: it is replaced by "<lr>" after checking that it
// is lower-case hexadecimal without leading zeros.
std::string report(const std::string &origin, const std::string &message, const std::string &stack_line,
                   size_t heap_free, size_t heap_min, const std::string &tail) {
  std::string text = "\r\n\033[0;31m[CRASH]" + origin + message;
  for (int n = 0; n < 12; n++) text += "\r\n\tr" + std::to_string(n) + " : 0";
  text += "\r\n\tlr : <lr>";
  text += stack_line;
  text += "\r\n\t     heap total: 204956";
  text += "\r\n\t      heap free: " + std::to_string(heap_free);
  text += "\r\n\t heap watermark: " + std::to_string(heap_min);
  text += "\r\n\n" + tail;
  return text;
}

const std::string kHalted = "\r\nSystem halted. Connect debugger for more info\r\n\033[0m\r\n";

std::string mask_lr(const std::string &text) {
  static const std::regex lr("\tlr : ([1-9a-f][0-9a-f]*)");
  EXPECT_TRUE(std::regex_search(text, lr)) << text;
  return std::regex_replace(text, lr, "\tlr : <lr>");
}

struct Figures {
  size_t free = 0;
  size_t min = 0;
};

Figures heap_figures() { return {memmgr_get_free_heap(), memmgr_get_minimum_free_heap()}; }

TEST(CrashReport, FromAThread) {
  LogCapture log;
  Figures heap;
  uint32_t stack_bytes = 0;
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    heap = heap_figures();
    stack_bytes = static_cast<uint32_t>(uxTaskGetStackHighWaterMark(nullptr)) * 4;
    vuno_check(1 + 1 == 3);
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
  EXPECT_GT(stack_bytes, 0u);
  EXPECT_EQ(mask_lr(log.text()), report("[Test] ", "vuno_check failed",
                                        "\r\n\tstack watermark: " + std::to_string(stack_bytes), heap.free,
                                        heap.min, kHalted));
  EXPECT_TRUE(fake_hal::crash_handler_called());
}

TEST(CrashReport, FromANamedInterrupt) {
  LogCapture log;
  Figures heap;
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    fake_hal::set_interrupt_name(sim::kTestException, "ULPSS_UART");
    heap = heap_figures();
    sim::run_in_interrupt([] { vuno_assert(false); });
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(mask_lr(log.text()), report("[ISR ULPSS_UART] ", "vuno_assert failed", "", heap.free, heap.min, kHalted));
}

TEST(CrashReport, FromAnInterruptWithoutAName) {
  LogCapture log;
  Figures heap;
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    heap = heap_figures();
    sim::run_in_interrupt([] { vuno_crash(VUNO_CRASH_MESSAGE_FATAL); });
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "Fatal Error");
  EXPECT_EQ(mask_lr(log.text()), report("[ISR 26] ", "Fatal Error", "", heap.free, heap.min, kHalted));
}

// Before the scheduler there is no task: the origin is main and there is no
// stack to measure.
TEST(CrashReport, FromMainBeforeTheScheduler) {
  LogCapture log;
  Figures heap;
  const sim::Result result = sim::run_before_scheduler([&] {
    log.attach();
    heap = heap_figures();
    vuno_crash("out of memory");
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "out of memory");
  EXPECT_EQ(mask_lr(log.text()), report("[main] ", "out of memory", "", heap.free, heap.min, kHalted));
}

TEST(CrashReport, KernelAssertionsCrashWithFreeRtosAssert) {
  const sim::Result result = sim::run_in_task([] { configASSERT(0); });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "FreeRTOS Assert");
}

// A hook that asks for a reboot gets the fault datum: a message outside
// flash (here every message: the fake flash is empty) is replaced by
// "Check serial logs".
TEST(CrashReport, RebootHandsTheFaultDatumOn) {
  LogCapture log;
  fake_hal::set_crash_reboots(true);
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    vuno_crash("Kernel is Dead");
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "power reset");
  EXPECT_EQ(fake_hal::fault_data(), "Check serial logs");
  const std::string tail = "\r\nRebooting system.\r\n\033[0m\r\n";
  ASSERT_GE(log.text().size(), tail.size());
  EXPECT_EQ(log.text().substr(log.text().size() - tail.size()), tail);
}

// A message that lies in flash (between its base and the end of its used
// part, both included) survives a reboot and is handed on as it stands;
// any other pointer could be gone after the reset and is replaced.
struct FaultDatumCase {
  const char *name;
  int32_t base_offset;  // flash base relative to the message
  int32_t end_offset;   // end of the used flash relative to the message
  bool in_flash;
};

void PrintTo(const FaultDatumCase &c, std::ostream *os) { *os << c.name; }

class CrashFaultDatum : public ::testing::TestWithParam<FaultDatumCase> {};

const char kStoredMessage[] = "stored in flash";

TEST_P(CrashFaultDatum, IsTheMessageOnlyWhenItLiesInFlash) {
  const FaultDatumCase c = GetParam();
  const uint32_t message = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kStoredMessage));
  fake_hal::set_crash_reboots(true);
  fake_hal::set_flash_range(message + static_cast<uint32_t>(c.base_offset),
                            message + static_cast<uint32_t>(c.end_offset));
  const sim::Result result = sim::run_in_task([] { vuno_crash(kStoredMessage); });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "power reset");
  EXPECT_EQ(fake_hal::fault_data(), c.in_flash ? kStoredMessage : "Check serial logs");
}

INSTANTIATE_TEST_SUITE_P(
    Range, CrashFaultDatum,
    ::testing::Values(FaultDatumCase{"Inside", -64, 64, true}, FaultDatumCase{"AtTheBase", 0, 64, true},
                      FaultDatumCase{"AtTheFreeEnd", -64, 0, true}, FaultDatumCase{"BeforeTheBase", 1, 64, false},
                      FaultDatumCase{"PastTheFreeEnd", -64, -1, false}),
    [](const ::testing::TestParamInfo<FaultDatumCase> &info) { return std::string(info.param.name); });

// A thread that holds the log when it crashes loses the report (the masked
// path never waits), but the system still halts.
TEST(CrashReport, IsDroppedWhileTheLogIsHeldButStillHalts) {
  LogCapture log;
  static LogCapture *capture = &log;
  const sim::Result result = sim::run_in_task([&] {
    // Handlers run newest first: the capture sees "boom", then this one
    // crashes while the thread holds the log.
    vuno_log_add_handler(VunoLogHandler{
        [](const uint8_t *, size_t, void *) {
          if (capture->text().find("boom") != std::string::npos) vuno_crash("inside a handler");
        },
        nullptr});
    log.attach();
    vuno_log_puts("boom");
  });
  ASSERT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "inside a handler");
  EXPECT_EQ(log.text(), "boom");
}

}  // namespace
