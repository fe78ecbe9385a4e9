// Helpers for the kernel-object tests: helper tasks, interrupts fired
// through the virtual core, and a tick stopwatch. Everything here is called
// from inside a test body running as a task.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "task.h"

namespace objects_test {

// The priority every test body runs at; helper tasks are placed around it.
constexpr UBaseType_t kBodyPriority = 10;

// Runs `body` as a task at kBodyPriority under a freshly reset simulated
// kernel and returns when it returns. A halt of the device (a failed kernel
// assertion) fails the test.
void run(std::function<void()> body);

// Runs `body` like run() but expects the device to halt; returns the halt
// reason ("" when the body returned instead).
std::string run_until_halt(std::function<void()> body);

// Starts a task that runs `fn` and deletes itself when `fn` returns. A task
// above the caller's priority runs at once.
TaskHandle_t spawn(const char *name, UBaseType_t priority, std::function<void()> fn);

// Runs `fn` in interrupt context (a device line at a priority the kernel
// lets call its FromISR API) and returns after the interrupt has ended. A
// context switch is requested at the interrupt's exit when `fn` sets
// *woken.
void in_isr(const std::function<void(BaseType_t *woken)> &fn);

// Busy-waits until `ticks` more ticks have passed, without blocking: the
// caller keeps the processor, so lower-priority tasks do not run meanwhile.
void spin_ticks(TickType_t ticks);

// Ticks passed since construction.
class Stopwatch {
 public:
  Stopwatch() : start_(xTaskGetTickCount()) {}
  TickType_t elapsed() const { return xTaskGetTickCount() - start_; }

 private:
  TickType_t start_;
};

// An ordered record of what the tasks of one test did.
using Log = std::vector<std::string>;

}  // namespace objects_test
