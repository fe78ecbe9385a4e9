// The kernel port for the virtual Cortex-M4F core, after the ARM_CM4F
// port: BASEPRI critical sections with a nesting count, PendSV for the
// switch, SysTick for the tick, tickless idle.
//
// Each task runs on an execution context of the virtual core (a fiber with
// a generous host stack of its own, on the core's one host thread); the
// PendSV handler hands the core from the context of the task switched out
// to the one switched in, so exactly one task runs. The task's firmware
// stack buffer still holds the initial frame the chip would start the task
// from, and the context starts the task from that frame's PC and R0.
#include <cstdio>
#include <cstdlib>

#include "FreeRTOS.h"
#include "cm4.h"
#include "kernel_private.h"
#include "portable.h"
#include "task.h"
#include "vcore.h"

static_assert(sizeof(void *) == sizeof(StackType_t), "the simulation target is 32-bit");

namespace {

// 0xAAAAAAAA until the scheduler starts: a critical section entered before
// then leaves interrupts masked on exit, as on the chip.
constexpr uint32_t kNestingBeforeStart = 0xAAAAAAAAu;
uint32_t critical_nesting = kNestingBeforeStart;
PortAssertHook_t assert_hook = nullptr;

constexpr StackType_t kInitialXpsr = 0x01000000u;
constexpr StackType_t kInitialExcReturn = 0xFFFFFFFDu;
constexpr unsigned kFrameR0 = 9, kFramePc = 15;  // word offsets from the new top of stack

void prvTaskExitError() {
  // A task function must not return; it deletes itself instead.
  configASSERT(false);
}

void task_entry(void *frame) {
  const StackType_t *words = static_cast<const StackType_t *>(frame);
  TaskFunction_t code = reinterpret_cast<TaskFunction_t>(words[kFramePc]);
  void *parameters = reinterpret_cast<void *>(words[kFrameR0]);
  code(parameters);
  prvTaskExitError();
}

}  // namespace

extern "C" {

void vPortAssertFailed(const char *file, int line) {
  if (assert_hook) assert_hook(file, line);
  std::fprintf(stderr, "kernel assertion failed at %s:%d\n", file, line);
  vcore_halt("FreeRTOS Assert");
}

void vPortSetAssertHook(PortAssertHook_t hook) { assert_hook = hook; }

StackType_t *pxPortInitialiseStack(StackType_t *top, TaskFunction_t code, void *parameters) {
  top--;  // the word the hardware keeps free on exception entry
  *top = kInitialXpsr;
  top--;
  *top = reinterpret_cast<StackType_t>(code);  // the chip clears the Thumb bit; host code needs the exact address
  top--;
  *top = reinterpret_cast<StackType_t>(&prvTaskExitError);  // LR
  top -= 5;                                                  // R12, R3, R2, R1
  *top = reinterpret_cast<StackType_t>(parameters);          // R0
  top--;
  *top = kInitialExcReturn;
  top -= 8;  // R11 .. R4
  return top;
}

void *pvPortCreateTaskContext(TaskHandle_t, const char *name, StackType_t *top_of_stack) {
  return vcore_context_create(name, task_entry, top_of_stack);
}

void vPortDeleteTaskContext(void *context) { vcore_context_kill(static_cast<vcore_context *>(context)); }

uint32_t ulPortRaiseBASEPRI(void) {
  const uint32_t previous = cm4_get_basepri();
  cm4_set_basepri(configMAX_SYSCALL_INTERRUPT_PRIORITY);
  return previous;
}

void vPortSetBASEPRI(uint32_t basepri) { cm4_set_basepri(basepri); }

void vPortEnterCritical(void) {
  (void)ulPortRaiseBASEPRI();
  critical_nesting++;
  // The task-level critical section is not for interrupts: they use the
  // FromISR mask, which restores the exact previous BASEPRI.
  if (critical_nesting == 1) configASSERT(cm4_get_ipsr() == 0);
}

void vPortExitCritical(void) {
  configASSERT(critical_nesting != 0);
  critical_nesting--;
  if (critical_nesting == 0) vPortSetBASEPRI(0);  // may take a pending switch
}

void vPortYield(void) {
  vcore_exception_set_pending(VCORE_EXC_PENDSV);
  cm4_dsb();
  cm4_isb();
}

BaseType_t xPortIsInsideInterrupt(void) { return cm4_get_ipsr() != 0 ? pdTRUE : pdFALSE; }

void vPortValidateInterruptPriority(void) {
  const uint32_t exception = cm4_get_ipsr();
  if (exception >= 16) {
    const uint8_t priority = vcore_exception_priority(exception);
    configASSERT(priority >= configMAX_SYSCALL_INTERRUPT_PRIORITY);
  }
}

uint32_t ulPortGetRunTimeCounterValue(void) { return (uint32_t)vcore_run_time_cycles(); }

void xPortSysTickHandler(void) {
  const uint32_t previous = ulPortRaiseBASEPRI();
  if (xTaskIncrementTick() != pdFALSE) vcore_exception_set_pending(VCORE_EXC_PENDSV);
  vcore_trace(VCORE_TRACE_TICK, xTaskGetTickCount(), 0);
  vPortSetBASEPRI(previous);
}

void xPortPendSVHandler(void) {
  // The task numbers are looked up only for a trace: the switch itself
  // needs none.
  const bool tracing = vcore_tracing();
  const UBaseType_t from = tracing ? uxTaskGetTaskNumber(NULL) : 0;
  const uint32_t previous = ulPortRaiseBASEPRI();
  vTaskSwitchContext();
  vPortSetBASEPRI(previous);
  vcore_context *next = static_cast<vcore_context *>(pvTaskGetPortContext(NULL));
  configASSERT(next != nullptr);
  if (next != vcore_context_current()) {
    if (tracing) vcore_trace(VCORE_TRACE_SWITCH, (uint32_t)from, (uint32_t)uxTaskGetTaskNumber(NULL));
    vcore_context_switch_to(next);
  }
}

void PendSV_Handler(void) { xPortPendSVHandler(); }

BaseType_t xPortStartScheduler(void) {
  if (vcore_context_current() == nullptr) {
    // Firmware must run inside the simulation (vcore_run), where the
    // starting context can hand the core to the first task and stop.
    std::fprintf(stderr, "kernel: vTaskStartScheduler called outside the simulation; boot through vcore_run\n");
    std::abort();
  }
  // PendSV and SysTick at the lowest priority, so a switch never preempts
  // an interrupt handler.
  mmio_write32(CM4_SCB_SHPR3, mmio_read32(CM4_SCB_SHPR3) | 0xFFFF0000u);
  mmio_write32(CM4_SYSTICK_CTRL, 0);
  mmio_write32(CM4_SYSTICK_LOAD, vcore_core_clock_hz() / configTICK_RATE_HZ - 1u);
  mmio_write32(CM4_SYSTICK_VAL, 0);
  mmio_write32(CM4_SYSTICK_CTRL, CM4_SYSTICK_CTRL_CLKSOURCE | CM4_SYSTICK_CTRL_TICKINT | CM4_SYSTICK_CTRL_ENABLE);
  critical_nesting = 0;
  vcore_context *first = static_cast<vcore_context *>(pvTaskGetPortContext(NULL));
  configASSERT(first != nullptr);
  vcore_trace(VCORE_TRACE_SWITCH, 0, (uint32_t)uxTaskGetTaskNumber(NULL));
  cm4_enable_irq();
  vPortSetBASEPRI(0);
  vcore_context_switch_to(first);  // the caller's context never runs again
  return pdFAIL;
}

void vPortEndScheduler(void) { vcore_finish(0); }

void vPortResetState(void) { critical_nesting = kNestingBeforeStart; }

void vPortSuppressTicksAndSleep(TickType_t expected_idle_ticks) {
  cm4_disable_irq();
  if (eTaskConfirmSleepModeStatus() == eAbortSleep) {
    cm4_enable_irq();
    return;
  }
  // The last tick is taken as a real interrupt, which wakes the task.
  const uint32_t skipped =
      vcore_skip_ticks(expected_idle_ticks == portMAX_DELAY ? VCORE_NO_TICK_DEADLINE : expected_idle_ticks - 1);
  if (skipped != 0) vTaskStepTick(skipped);
  cm4_enable_irq();
}

void vPortIdleWait(void) { cm4_wfi(); }

// Until timers.c provides one.
__attribute__((weak)) void vTimerResetState(void) {}

}  // extern "C"
