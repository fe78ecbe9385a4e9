// Serial control: port ownership and the log's port.
#include <gtest/gtest.h>

#include <string>

#include "FreeRTOS.h"
#include "hal_fixture.h"
#include "task.h"
#include "thread_info.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno_hal/serial_control.h"

// Declared by hand with C linkage so that the stop test can put a message straight into the
// driver's queue.
extern "C" VunoMessageQueue *vuno_hal_serial_control_debug_queue(void);

namespace {

using hal_test::chip;
using vchip::siwx917::Chip;

// Logs a marker and waits until its last byte has left the line.
void mark(const char *text) {
  // The marker is passed as an argument, so a percent sign in it would not be read as a format.
  VUNO_LOG_I("Test", "%s", text);
  vTaskDelay(10);
}

bool contains(const std::string &haystack, const char *needle) { return haystack.find(needle) != std::string::npos; }

TEST(HalSerialControl, TheLogReachesTheConsoleFromInitOn) {
  auto out = hal_test::run([] {
    VUNO_LOG_I("Test", "before");
    vuno_hal_serial_control_init();
    mark("after");
    // The divisor counts in sixty-fourths: 3125 = 48 * 64 + 53, the same pair the USART0 divisor
    // test expects for 230400 baud.
    EXPECT_EQ(chip().uart(Chip::kUlpUart).divisor(), 3125u);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  // Lines logged before the port was attached are not sent later, neither the test's own nor the
  // one from early initialisation.
  EXPECT_FALSE(contains(out.console, "before"));
  EXPECT_FALSE(contains(out.console, "[VunoHalOs]"));
  EXPECT_TRUE(contains(out.console, "[I][Test] \033[0mafter\r\n"));
}

TEST(HalSerialControl, AcquiringTheLogPortSilencesTheLogUntilItsRelease) {
  static size_t heap_before, heap_after;
  static VunoHalSerialHandle *handle;
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    // Measured after the init, so the driver's own set-up does not count and the difference shows
    // just what acquire and release leave behind.
    heap_before = hal_test::heap_free();
    handle = vuno_hal_serial_control_acquire(VunoHalSerialIdUlpuart);
    // A different rate makes the later divisor check meaningful: 9600 baud would leave 75000
    // there, so reading 3125 proves that the release set the log's rate again.
    vuno_hal_serial_init(handle, 9600);  // the new owner opens the port itself
    EXPECT_TRUE(vuno_hal_serial_control_in_use(VunoHalSerialIdUlpuart));
    mark("silenced");
    vuno_hal_serial_control_release(handle);
    EXPECT_FALSE(vuno_hal_serial_control_in_use(VunoHalSerialIdUlpuart));
    mark("back");
    EXPECT_EQ(chip().uart(Chip::kUlpUart).divisor(), 3125u);
    heap_after = hal_test::heap_free();
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->id, VunoHalSerialIdUlpuart);
  EXPECT_FALSE(contains(out.console, "silenced"));
  // The capture handler still gets the line, so taking the port detaches the console output and
  // not the log as a whole.
  EXPECT_TRUE(contains(out.log, "silenced"));
  EXPECT_TRUE(contains(out.console, "back"));
  EXPECT_EQ(heap_after, heap_before);
}

TEST(HalSerialControl, ASecondAcquireOfUsart0GetsNothing) {
  static VunoHalSerialHandle *first, *second;
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    first = vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0);
    // The second caller gets null at once; it neither waits for the port nor stops the system.
    second = vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0);
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
}

TEST(HalSerialControl, NoLogPortDetachesTheLog) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    // The Max id stands for no port at all.
    vuno_hal_serial_control_set_logging_config(VunoHalSerialIdMax, 230400);
    mark("nowhere");
    // These are two of the gates that the serial driver's test also expects off after closing the
    // ULP UART, so detaching the log closes its port too.
    EXPECT_FALSE(chip().gates().on(79));
    EXPECT_FALSE(chip().gates().on(80));
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_FALSE(contains(out.console, "nowhere"));
}

TEST(HalSerialControl, TheLogFollowsAPortHeldByAnotherUserOnceItIsReleased) {
  static std::string usart0_line;
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    // The sink goes in before anyone opens the port, so whatever leaves USART0 during the test is
    // kept.
    chip().uart_line(Chip::kUsart0).set_tx_sink([](uint8_t b) { usart0_line.push_back(static_cast<char>(b)); });
    VunoHalSerialHandle *held = vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0);
    vuno_hal_serial_init(held, 11250000);
    // The port is taken, so the change cannot take effect yet. The log leaves its old port at once
    // and has no output until the holder releases USART0; text logged in between reaches neither
    // line.
    vuno_hal_serial_control_set_logging_config(VunoHalSerialIdUsart0, 115200);
    mark("held");
    vuno_hal_serial_control_release(held);
    mark("released");
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  EXPECT_FALSE(contains(out.console, "held"));
  EXPECT_FALSE(contains(usart0_line, "held"));
  EXPECT_TRUE(contains(usart0_line, "released"));
}

TEST(HalSerialControl, ALoggingBaudAbove4000000IsFatal) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    // One above the limit. The log's limit is lower than the driver's own, which accepts up to
    // 11250000 baud.
    vuno_hal_serial_control_set_logging_config(VunoHalSerialIdUlpuart, 4000001);
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
}

TEST(HalSerialControl, ASecondInitIsFatal) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    vuno_hal_serial_control_init();
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  // The first init had already attached the console, so the report can be looked for there. In the
  // next test no port is attached yet, and the captured log is searched instead.
  EXPECT_TRUE(contains(out.console, "[CRASH][TestMain] vuno_check failed"));
}

TEST(HalSerialControl, AcquireBeforeInitIsFatal) {
  auto out = hal_test::run([] { (void)vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0); });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  EXPECT_TRUE(contains(out.log, "[CRASH][TestMain] vuno_check failed"));
}

TEST(HalSerialControl, TheThreadIsSerialControlDriverWith512BytesAtPriority18) {
  static device_test::ThreadInfo info;
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    // Read inside the body, while the kernel and the driver's thread are still running, and judged
    // after the run.
    info = device_test::thread_info("SerialControlDriver");
  });
  EXPECT_FALSE(out.result.halted) << out.result.halt_reason;
  ASSERT_TRUE(info.found);
  EXPECT_EQ(info.priority, 18u);
  // The list reads one word short of the stack: the kernel aligns its top.
  EXPECT_EQ(info.stack_size, 512u - 4u);
}

// The thread serves for the system's whole life: a Stop request (no public
// call makes one) stops the system at once with the check, instead of
// ending a service thread and leaving later callers waiting for ever.
TEST(HalSerialControl, AStopRequestIsFatal) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    const VunoHalSerialControlMessage stop = {VunoHalSerialControlMessageTypeStop, nullptr, nullptr, nullptr};
    // With a wait of 0 the message must fit the queue at once.
    vuno_check(vuno_message_queue_put(vuno_hal_serial_control_debug_queue(), &stop, 0) == VunoStatusOk);
    vTaskDelay(10);
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_EQ(out.result.halt_reason, "vuno_check failed");
  // A failed put would halt with the same reason, but under the TestMain tag. The thread name here
  // shows that the driver itself rejected the request.
  EXPECT_TRUE(contains(out.log, "[CRASH][SerialControlDriver] vuno_check failed"));
}

TEST(HalSerialControl, ReleasingAHandleNotInUseIsFatal) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    VunoHalSerialHandle *usart0 = vuno_hal_serial_control_acquire(VunoHalSerialIdUsart0);
    vuno_hal_serial_init(usart0, 11250000);
    vuno_hal_serial_control_release(usart0);
    vuno_hal_serial_control_release(usart0);
  });
  EXPECT_TRUE(out.result.halted);
  // A second release is stopped by an assertion, so the reason differs from the check text the
  // other misuse tests expect.
  EXPECT_EQ(out.result.halt_reason, "vuno_assert failed");
}

}  // namespace

namespace {

TEST(HalSerialControl, TheCrashReportReachesTheConsole) {
  auto out = hal_test::run([] {
    vuno_hal_serial_control_init();
    vuno_crash("console check");
  });
  EXPECT_TRUE(out.result.halted);
  EXPECT_TRUE(contains(out.console, "[CRASH][TestMain] console check"));
  // This text comes at the end of the report, so finding it needs the bytes still held at the
  // halt; the fixture drains the line before it returns the console text.
  EXPECT_TRUE(contains(out.console, "System halted. Connect debugger for more info\r\n"));
}

}  // namespace
