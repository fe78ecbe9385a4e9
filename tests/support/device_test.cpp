/*
 * Runs one test on the simulated kernel. run() publishes a RunState on its own stack through a
 * file-level pointer, resets the core and the kernel, and enters the virtual core at boot(), which
 * hands over to the caller's main or starts the body task. The body task notes ticks and task
 * counts while the scheduler still runs; run() adds halt, time and trace figures once vcore_run
 * has returned. Weak functions at the end lend the kernel static memory for its idle and timer
 * tasks.
 */
#include "device_test.h"

#include <utility>

#include "kernel_private.h"

namespace device_test {
namespace {

struct RunState {
  std::function<void()> body;
  Options options;
  Result result;
};
RunState *state = nullptr;

StaticTask_t body_tcb;
StackType_t *body_stack = nullptr;

void body_task(void *) {
  state->result.tasks_before = uxTaskGetNumberOfTasks();
  state->body();
  vTaskDelay(1);  // let the idle task reclaim self-deleted tasks
  // Takes off the tick slept above: a body that returns at tick 5 wakes at 6 and reports 5.
  state->result.end_tick = xTaskGetTickCount() - 1;
  state->result.tasks_after = uxTaskGetNumberOfTasks();
  finish();
}

void boot(void *) {
  if (state->options.main) {
    state->options.main();
    return;  // the boot context ends the run if main returns
  }
  xTaskCreateStatic(body_task, state->options.name, state->options.stack_words, nullptr, state->options.priority,
                    body_stack, &body_tcb);
  vTaskStartScheduler();
}

void reset_all() {
  vcore_reset();
  vTaskResetState();
  vTimerResetState();
}

}  // namespace

Result run(std::function<void()> body, const Options &options) {
  RunState s;
  s.body = std::move(body);
  s.options = options;
  state = &s;
  body_stack = new StackType_t[options.stack_words];

  reset_all();
  vcore_set_halt_on_deadlock(true);
  vcore_set_time_mode(options.time_mode);
  if (options.trace) vcore_trace_start(options.trace_keep);
  if (options.setup) options.setup();

  const vcore_run_result r = vcore_run(boot, nullptr);
  s.result.halted = r == VCORE_RUN_HALTED;
  if (s.result.halted) s.result.halt_reason = vcore_halt_reason();
  s.result.end_ns = vcore_now_ns();
  s.result.trace_hash = vcore_trace_hash();
  s.result.trace_count = vcore_trace_count();

  // The figures above are read first because this reset sets virtual time back, and the stack is
  // freed only afterwards, when no context can still be using it.
  reset_all();
  delete[] body_stack;
  body_stack = nullptr;
  state = nullptr;
  return s.result;
}

Result run(const Options &options) { return run([] {}, options); }

void finish() { vTaskEndScheduler(); }

}  // namespace device_test

// Default kernel task memory for tests without the core runtime.
namespace {
StaticTask_t idle_tcb, timer_tcb;
StackType_t idle_stack[configMINIMAL_STACK_SIZE];
StackType_t timer_stack[configTIMER_TASK_STACK_DEPTH];
}  // namespace

extern "C" __attribute__((weak)) void vApplicationGetIdleTaskMemory(StaticTask_t **tcb, StackType_t **stack,
                                                                    uint32_t *words) {
  *tcb = &idle_tcb;
  *stack = idle_stack;
  *words = configMINIMAL_STACK_SIZE;
}

extern "C" __attribute__((weak)) void vApplicationGetTimerTaskMemory(StaticTask_t **tcb, StackType_t **stack,
                                                                     uint32_t *words) {
  *tcb = &timer_tcb;
  *stack = timer_stack;
  *words = configTIMER_TASK_STACK_DEPTH;
}
