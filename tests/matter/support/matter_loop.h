// The Matter loop of a test: the thread "MatterSrv" that runs the port's
// half of the platform start and the system layer's Init, then the event
// loop for the rest of the run.
#pragma once

#include <functional>

#include "vuno/thread.h"

namespace matter_test {

// Starts "MatterSrv" (8192 bytes, priority 16) and returns once the start
// has run; the loop then runs until the end of the run. Marks the heap
// afterwards (the thread and the stack's lasting objects are not leaks).
void start_loop();
// The result of the stack start.
unsigned long stack_start_result();
VunoThread *loop_thread();

// Runs `function` on the loop thread as scheduled work and waits until it
// has run.
void on_loop(const std::function<void()> &function);

}  // namespace matter_test
