// Runs firmware code of the core runtime's tests on the virtual core.
//
// Every run resets the core, sets the runtime up as vuno_init would (kernel
// assertion hook, log, scrub queue) and then runs the test's body either in
// the boot context before the scheduler starts, or as a task "Test" under
// the kernel, next to an "Init" task that scrubs finished threads. The run
// ends when the body returns or when the core halts (a crash).
#pragma once

#include <functional>
#include <string>

namespace sim {

struct Result {
  bool halted = false;
  std::string reason;  // the halt reason (the crash message)
};

// The body runs in a task named "Test" at priority 16 (a plain task, not a
// VunoThread). `before_scheduler`, when given, runs first in the boot
// context after the set-up.
Result run_in_task(const std::function<void()> &body, const std::function<void()> &before_scheduler = {});
// The body runs in the boot context ("main"), before the scheduler starts.
Result run_before_scheduler(const std::function<void()> &body);

// The body runs in the boot context without the runtime's set-up (the heap
// still untouched).
Result run_bare(const std::function<void()> &body);

// Runs `handler` in the handler of device interrupt line 10 (exception 26),
// taken at once: call from inside a run, with interrupts unmasked.
constexpr unsigned kTestException = 26;
void run_in_interrupt(const std::function<void()> &handler);

}  // namespace sim
