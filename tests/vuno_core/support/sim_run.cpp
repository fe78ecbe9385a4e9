#include "sim_run.h"

#include "FreeRTOS.h"
#include "cm4.h"
#include "kernel_private.h"
#include "task.h"
#include "vcore.h"
#include "heap_internal.h"
#include "record_internal.h"
#include "support/fake_hal.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno/thread.h"

namespace {

const std::function<void()> *current_body = nullptr;
const std::function<void()> *current_boot = nullptr;
std::function<void()> interrupt_body;

alignas(8) StackType_t test_stack[2048];
StaticTask_t test_task;
alignas(8) StackType_t init_stack[1024];
StaticTask_t init_task;

void set_up_runtime() {
  vuno_crash_install_kernel_assert_hook();
  vuno_log_init();
  vuno_thread_init();
}

void init_entry(void *) { vuno_thread_scrub(); }

void test_entry(void *) {
  (*current_body)();
  vTaskEndScheduler();
}

void boot_in_task(void *) {
  set_up_runtime();
  if (current_boot != nullptr && *current_boot) (*current_boot)();
  xTaskCreateStatic(init_entry, "Init", sizeof(init_stack) / sizeof(StackType_t), nullptr, 4, init_stack, &init_task);
  xTaskCreateStatic(test_entry, "Test", sizeof(test_stack) / sizeof(StackType_t), nullptr, 16, test_stack, &test_task);
  vTaskStartScheduler();
}

void boot_plain(void *) {
  set_up_runtime();
  (*current_body)();
  vcore_finish(0);
}

void boot_bare(void *) {
  (*current_body)();
  vcore_finish(0);
}

sim::Result run(void (*entry)(void *), const std::function<void()> &body) {
  // Each run starts from a fresh heap, and from the runtime's state at
  // reset where a run that stopped left it behind.
  memmgr_heap_debug_reset();
  vuno_record_debug_reset();
  fake_hal::clear_observations();
  current_body = &body;
  vcore_reset();
  vTaskResetState();
  vTimerResetState();
  vcore_set_halt_on_deadlock(true);
  const vcore_run_result outcome = vcore_run(entry, nullptr);
  current_body = nullptr;
  sim::Result result;
  result.halted = outcome == VCORE_RUN_HALTED;
  result.reason = vcore_halt_reason();
  // Ends the run's contexts and the kernel's state now rather than at the
  // next run. (The runtime's heap keeps its state: figures in the tests
  // are relative to the start of each run.)
  vcore_reset();
  vTaskResetState();
  vTimerResetState();
  fake_hal::reset_settings();
  return result;
}

}  // namespace

namespace sim {

Result run_in_task(const std::function<void()> &body, const std::function<void()> &before_scheduler) {
  current_boot = &before_scheduler;
  Result result = run(boot_in_task, body);
  current_boot = nullptr;
  return result;
}
Result run_before_scheduler(const std::function<void()> &body) { return run(boot_plain, body); }
Result run_bare(const std::function<void()> &body) { return run(boot_bare, body); }

constexpr unsigned kTestIrq = 10;

void run_in_interrupt(const std::function<void()> &handler) {
  interrupt_body = handler;
  cm4_nvic_set_priority(kTestIrq, 8);
  cm4_nvic_enable(kTestIrq);
  cm4_nvic_set_pending(kTestIrq);
  cm4_dsb();  // a simulation point: the interrupt is taken here
  cm4_nvic_disable(kTestIrq);
}

}  // namespace sim

extern "C" void IRQ010_Handler(void) {
  if (interrupt_body) interrupt_body();
}
