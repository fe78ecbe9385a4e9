// Helpers for the scheduler tests: tasks on host-allocated buffers that
// outlive the run, interrupts on device lines with a settable body, a log
// of what ran, and busy-waiting in virtual time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FreeRTOS.h"
#include "cm4.h"
#include "task.h"
#include "vcore.h"

namespace sched_test {

// Owns task memory for one test; declare it outside device_test::run so
// it outlives every task of the run.
class Tasks {
 public:
  // Creates a task running `fn`; when `fn` returns the task deletes itself.
  TaskHandle_t spawn(const char *name, UBaseType_t priority, std::function<void()> fn, uint32_t stack_words = 256);
  // Raw creation with the given entry (for restart tests: same buffers).
  struct Slot {
    StaticTask_t tcb;
    std::vector<StackType_t> stack;
    std::function<void()> fn;
  };
  Slot &slot(size_t i);
  TaskHandle_t create_in(Slot &slot, const char *name, UBaseType_t priority);

 private:
  std::vector<std::unique_ptr<Slot>> slots_;
};

// Device line 20 and 21 with bodies the test sets; priorities are NVIC
// levels (0..63, 5 and above may call the kernel).
constexpr unsigned kIrqA = 20;
constexpr unsigned kIrqB = 21;
void set_irq(unsigned irq, unsigned level, std::function<void()> body);
// Pends the line and reaches a simulation point.
void raise_irq(unsigned irq);

// What ran, in order.
using Log = std::vector<std::string>;

// Busy-waits `ns` of virtual time on the cycle counter (each read is a
// simulation point that advances time).
void spin_ns(uint64_t ns);

}  // namespace sched_test
