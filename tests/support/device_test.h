// The device-test harness: runs a test body as a task under the simulated
// kernel on a freshly reset virtual core, in virtual time, and returns to
// the calling (gtest) thread when the body returns or the device halts.
//
//   TEST(Widget, Works) {
//     auto r = device_test::run([] {
//       vTaskDelay(5);                 // the body is a task "TestMain"
//       EXPECT_EQ(xTaskGetTickCount(), 5u);
//     });
//     EXPECT_FALSE(r.halted) << r.halt_reason;
//   }
//
// What a run does: resets the virtual core (vcore_reset: contexts, time,
// bus, registers) and the kernel's state, turns deadlock halting on, calls
// `Options::setup` (map peripheral models there), then boots: the boot
// context runs `Options::main` if given (it creates tasks and starts the
// scheduler itself, as firmware main does), otherwise it creates the task
// "TestMain" running `body` and starts the scheduler. When the body
// returns, the harness sleeps one tick (the idle task reclaims tasks that
// deleted themselves), notes the task count and ends the scheduler. After
// the run every context is killed and the core reset again, so runs in one
// process do not see each other (ctest still runs each test case in its own
// process).
//
// gtest's EXPECT_* work inside the body (they run on the task's host
// thread); ASSERT_* returns from the body, which ends the run normally.
// A device halt (a kernel assertion, a crash, a fault, a deadlock) ends the
// run with `halted` and the reason; the halted contexts never run again.
//
// The harness supplies weak vApplicationGetIdleTaskMemory and
// vApplicationGetTimerTaskMemory; a test that links the core runtime gets
// the runtime's instead.
//
// Not thread-safe: one run at a time, from the test's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "FreeRTOS.h"
#include "task.h"
#include "vcore.h"

namespace device_test {

struct Options {
  const char *name = "TestMain";
  UBaseType_t priority = 10;
  uint32_t stack_words = 1024;  // the firmware stack buffer of the body task
  vcore_time_mode time_mode = VCORE_TIME_FAST;
  // Records the trace and reports its hash; keeps up to `trace_keep`
  // records for inspection through vcore_trace_records during the run.
  bool trace = true;
  uint32_t trace_keep = 0;
  // Runs on the test thread after the reset, before boot.
  std::function<void()> setup;
  // Replaces the body task: runs as firmware main on the boot context,
  // before the scheduler; it must start the scheduler (and some task must
  // end the run with device_test::finish) or halt.
  std::function<void()> main;
};

struct Result {
  bool halted = false;
  std::string halt_reason;
  uint64_t end_ns = 0;          // virtual time at the end
  TickType_t end_tick = 0;      // tick count when the body returned
  UBaseType_t tasks_before = 0;  // kernel tasks when the body started
  UBaseType_t tasks_after = 0;   // and after it returned (and idle cleaned up)
  uint64_t trace_hash = 0;
  uint32_t trace_count = 0;
};

Result run(std::function<void()> body, const Options &options = {});
Result run(const Options &options);  // options.main must be set

// Ends the run from any task (the scheduler stops; run() returns).
void finish();

}  // namespace device_test
