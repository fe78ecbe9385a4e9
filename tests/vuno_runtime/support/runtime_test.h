// Shared helpers of the core runtime's loop-level tests: balanced runs on
// the virtual core, fatal runs, helper threads, a periodic interrupt source
// driven by virtual time, and moving the tick counter.
#pragma once

#include <cstdint>
#include <functional>

#include "vuno/thread.h"

namespace runtime_test {

// Runs `body` in the "Test" task and checks the heap is back where it
// started and that the device did not halt.
void run_balanced(const std::function<void()> &body, const std::function<void()> &before_scheduler = {});
// Runs `body` and expects the device to halt with `reason`.
void expect_fatal(const std::function<void()> &body, const char *reason);

// A thread running `body` once; join() waits for it and frees it.
class Worker {
 public:
  Worker(const char *name, std::function<void()> body, VunoThreadPriority priority = VunoThreadPriorityHigh,
         uint32_t stack = 4096);
  ~Worker();
  void start();
  void join();
  VunoThread *thread() const { return thread_; }

 private:
  std::function<void()> body_;
  VunoThread *thread_;
};

// Runs `handler` in the handler of device interrupt line 11 every
// `period_us` of virtual time, from the first period on, until stop().
// One source at a time.
void interrupt_every(uint32_t period_us, std::function<void()> handler);
void interrupt_stop();

// Moves the tick counter forward to `tick` (nothing may be waiting for a
// time meanwhile).
void set_tick(uint32_t tick);

}  // namespace runtime_test
