// The log: golden lines with colours and levels, the level filter, the
// handler list, interrupt output against a thread's line, and the level
// names.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "support/log_capture.h"
#include "support/sim_run.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/semaphore.h"
#include "vuno/thread.h"

namespace {

// Checks the log's output against exact text and its handler list by behaviour. A capture object
// attached inside a simulated task collects what the log writes; the text is compared after the
// run, or within the task where the level changes between lines. Other tests add small callbacks
// of their own, which capture nothing and reach the test's state through statics or their context
// pointer. A semaphore, thread priorities and simulated interrupts bring in a second caller while
// the first is still writing.
struct LineCase {
  VunoLogLevel level;
  const char *prefix;  // colour and letter
};

void PrintTo(const LineCase &c, std::ostream *os) { *os << "level " << c.level; }

class LogLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLine, HasTickColourLetterAndTag) {
  const LineCase c = GetParam();
  LogCapture log;
  std::string expected;
  const sim::Result result = sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    log.attach();
    vuno_log_set_level(VunoLogLevelTrace);
    // The line begins with the tick count, so the test waits until it is 1234. The subtraction is
    // unsigned: the task has to get here no later than that tick, or the wait would wrap to a huge
    // one.
    vuno_delay_tick(1234 - vuno_get_tick());
    vuno_log_print_format(c.level, "SvcStartup", "Starting %d services", 9);
    expected = "1234 " + std::string(c.prefix) + "][SvcStartup] \033[0mStarting 9 services\r\n";
    log.detach();
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(log.text(), expected);
}

// Default and None have no colour or letter of their own: they print the reset code and a blank,
// and the line still goes out.
INSTANTIATE_TEST_SUITE_P(Levels, LogLine,
                         ::testing::Values(LineCase{VunoLogLevelError, "\033[0;31m[E"},
                                           LineCase{VunoLogLevelWarn, "\033[0;33m[W"},
                                           LineCase{VunoLogLevelInfo, "\033[0;32m[I"},
                                           LineCase{VunoLogLevelDebug, "\033[0;34m[D"},
                                           LineCase{VunoLogLevelTrace, "\033[0;35m[T"},
                                           LineCase{VunoLogLevelDefault, "\033[0m[ "},
                                           LineCase{VunoLogLevelNone, "\033[0m[ "}),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                           return "Level" + std::to_string(info.param.level);
                         });

TEST(Log, FiltersByLevelAndStoresDefaultAsInfo) {
  LogCapture log;
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    EXPECT_EQ(vuno_log_get_level(), VunoLogLevelInfo);
    VUNO_LOG_D("Tag", "hidden");
    EXPECT_EQ(log.text(), "");
    VUNO_LOG_E("Tag", "shown");
    EXPECT_NE(log.text().find("shown"), std::string::npos);
    vuno_log_set_level(VunoLogLevelError);
    // Empties the capture, or the error line from before would still be in the text compared
    // below.
    log.clear();
    VUNO_LOG_W("Tag", "hidden");
    EXPECT_EQ(log.text(), "");
    vuno_log_set_level(VunoLogLevelDefault);
    EXPECT_EQ(vuno_log_get_level(), VunoLogLevelInfo);
    log.detach();
  });
  ASSERT_FALSE(result.halted) << result.reason;
}

TEST(Log, LevelAboveTraceIsFatal) {
  const sim::Result result = sim::run_in_task([] { vuno_log_set_level(static_cast<VunoLogLevel>(7)); });
  EXPECT_TRUE(result.halted);
  EXPECT_EQ(result.reason, "vuno_check failed");
}

TEST(Log, HandlersAreUniqueAndCalledNewestFirst) {
  LogCapture first, second;
  std::string order;
  // Gives mark, which captures nothing, a way to reach order.
  static std::string *trace = &order;
  const sim::Result result = sim::run_in_task([&] {
    const size_t start = memmgr_get_free_heap();
    auto mark = [](const uint8_t *, size_t, void *context) { *trace += static_cast<const char *>(context); };
    const VunoLogHandler a{mark, const_cast<char *>("a")};
    // Shares its callback with a and differs only in the context, so its acceptance below shows
    // that the context is part of what makes a handler unique.
    const VunoLogHandler b{mark, const_cast<char *>("b")};
    EXPECT_TRUE(vuno_log_add_handler(a));
    EXPECT_FALSE(vuno_log_add_handler(a));
    EXPECT_TRUE(vuno_log_add_handler(b));
    vuno_log_puts("x");
    EXPECT_EQ(order, "ba");
    EXPECT_TRUE(vuno_log_remove_handler(a));
    EXPECT_FALSE(vuno_log_remove_handler(a));
    vuno_log_puts("x");
    // "ba" from the first write plus "b" from the second, after a has left the list.
    EXPECT_EQ(order, "bab");
    EXPECT_TRUE(vuno_log_remove_handler(b));
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  ASSERT_FALSE(result.halted) << result.reason;
}

// Changing the handler list waits for a thread that is writing through it.
TEST(Log, AddingAHandlerWaitsWhileAThreadHoldsTheLog) {
  static VunoSemaphore *gate = nullptr;
  static bool added = false;
  const sim::Result result = sim::run_in_task([] {
    const size_t start = memmgr_get_free_heap();
    // Starts at 0, so the handler's acquire blocks until the release below. That one release lets
    // the writer's single call through.
    gate = vuno_semaphore_alloc(1, 0);
    const VunoLogHandler blocking{[](const uint8_t *, size_t, void *) {
                                    vuno_semaphore_acquire(gate, VunoWaitForever);
                                  },
                                  nullptr};
    const VunoLogHandler other{[](const uint8_t *, size_t, void *) {}, nullptr};
    vuno_log_add_handler(blocking);
    VunoThread *writer = vuno_thread_alloc_ex("Writer", 1024, [](void *) -> int32_t {
      vuno_log_puts("x");  // holds the log until the gate opens
      return 0;
    }, nullptr);
    VunoThread *adder = vuno_thread_alloc_ex("Adder", 1024, [](void *context) -> int32_t {
      added = vuno_log_add_handler(*static_cast<const VunoLogHandler *>(context));
      return 0;
    }, const_cast<VunoLogHandler *>(&other));
    // Both threads outrank the test task and run as soon as they are started. The writer has to
    // start first: it blocks inside the handler with the log held, and the adder then finds it
    // taken. Started the other way round, the adder would succeed at once.
    vuno_thread_set_priority(writer, VunoThreadPriorityHigh);
    vuno_thread_set_priority(adder, VunoThreadPriorityHigh);
    vuno_thread_start(writer);
    vuno_thread_start(adder);
    vuno_delay_tick(5);
    EXPECT_FALSE(added);
    vuno_semaphore_release(gate);
    vuno_thread_join(writer);
    vuno_thread_join(adder);
    EXPECT_TRUE(added);
    EXPECT_TRUE(vuno_log_remove_handler(other));
    EXPECT_TRUE(vuno_log_remove_handler(blocking));
    vuno_thread_free(writer);
    vuno_thread_free(adder);
    vuno_semaphore_free(gate);
    EXPECT_EQ(memmgr_get_free_heap(), start);
  });
  ASSERT_FALSE(result.halted) << result.reason;
}

TEST(Log, RawNumbersAreDecimalAndBareHex) {
  LogCapture log;
  const sim::Result result = sim::run_in_task([&] {
    log.attach();
    vuno_log_putu32(0);
    vuno_log_puts(" ");
    vuno_log_putu32(4294967295u);
    vuno_log_puts(" ");
    vuno_log_puthex32(0);
    vuno_log_puts(" ");
    vuno_log_puthex32(0x0800ABCDu);
    log.detach();
  });
  ASSERT_FALSE(result.halted) << result.reason;
  // Zero still gives one digit, and 0x0800ABCD comes out in lower case without its prefix or
  // leading zero.
  EXPECT_EQ(log.text(), "0 4294967295 0 800abcd");
}

// While a thread is in the middle of a line, output from an interrupt is
// dropped, not interleaved; with the log free it goes out at once.
TEST(Log, InterruptOutputNeverTearsAThreadsLine) {
  LogCapture log;
  static bool interrupted = false;
  const sim::Result result = sim::run_in_task([&] {
    vuno_log_add_handler(VunoLogHandler{
        [](const uint8_t *, size_t, void *) {
          // Lets the interrupt fire once, on the first write that reaches this handler. Later
          // writes pass through, including the one from the second interrupt, which would
          // otherwise raise another from within itself.
          if (interrupted) return;
          interrupted = true;
          sim::run_in_interrupt([] { vuno_log_puts("<isr>"); });
        },
        nullptr});
    log.attach();
    VUNO_LOG_I("Tag", "line");
    sim::run_in_interrupt([] { vuno_log_puts("<free>"); });
  });
  ASSERT_FALSE(result.halted) << result.reason;
  EXPECT_EQ(log.text().find("<isr>"), std::string::npos) << log.text();
  // The thread's line is whole up to its line end, and the interrupt's text follows directly.
  EXPECT_NE(log.text().find("line\r\n<free>"), std::string::npos) << log.text();
}

TEST(Log, LevelNamesAreExactAndCaseSensitive) {
  const sim::Result result = sim::run_in_task([] {
    // Starts at a value other than Debug, so the comparison below proves that the call wrote the
    // result.
    VunoLogLevel level = VunoLogLevelNone;
    EXPECT_TRUE(vuno_log_level_from_string("debug", &level));
    EXPECT_EQ(level, VunoLogLevelDebug);
    EXPECT_FALSE(vuno_log_level_from_string("Debug", &level));
    const char *name = nullptr;
    EXPECT_TRUE(vuno_log_level_to_string(VunoLogLevelTrace, &name));
    EXPECT_STREQ(name, "trace");
    // An unknown level is answered with false here, whereas setting one above trace halts.
    EXPECT_FALSE(vuno_log_level_to_string(static_cast<VunoLogLevel>(9), &name));
  });
  ASSERT_FALSE(result.halted) << result.reason;
}

}  // namespace
