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
// Starts "MatterSrv" running the whole stack start (PlatformMgr's
// InitChipStack) and then the loop; waits until the start and the
// key-value store's clean-up thread are done, marks the heap and returns
// the start's result.
unsigned long start_stack();

// The result of the stack start.
unsigned long stack_start_result();
VunoThread *loop_thread();

// Runs the key-value store's Init on the loop thread (configuration store,
// migrations, key map) and waits until its clean-up thread has ended, then
// marks the heap. Returns Init's result.
unsigned long start_storage();

// Waits until the kernel has no more tasks than `count` (threads that end
// are deleted by "Init" a little later).
void wait_for_task_count(unsigned count);

// Runs `function` on the loop thread as scheduled work and waits until it
// has run.
void on_loop(const std::function<void()> &function);

}  // namespace matter_test
