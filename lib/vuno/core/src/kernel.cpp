// Kernel interface and critical sections (see vuno/kernel.h).
#include "vuno/kernel.h"

#include "FreeRTOS.h"
#include "task.h"
#include "cpu.h"
#include "kernel_calls.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"

namespace {

constexpr uint32_t kSyscallBasepri = configMAX_SYSCALL_INTERRUPT_PRIORITY;  // 0x14

bool scheduler_running() { return xTaskGetSchedulerState() == taskSCHEDULER_RUNNING; }

// The cycle arithmetic is done wide so that the range check, not a wrapped
// product, decides whether the delay is possible.
void delay_us_wide(uint64_t us) {
  const uint32_t cycles_per_us = vuno_hal_cpu_get_cycles_per_us();
  vuno_check(cycles_per_us != 0 && us < 0xFFFFFFFFu / cycles_per_us);
  const uint32_t wait = static_cast<uint32_t>(us) * cycles_per_us;
  const uint32_t start = vuno_hal_cpu_get_cycle_count();
  while (vuno_hal_cpu_get_cycle_count() - start < wait) {
  }
}

}  // namespace

extern "C" {

bool vuno_scheduler_started(void) { return xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED; }

void *vuno_kernel_current_task(void) { return xTaskGetCurrentTaskHandle(); }

__VunoCriticalInfo __vuno_critical_enter(void) {
  __VunoCriticalInfo info;
  info.isrm = 0;
  info.from_isr = vuno_cpu_get_ipsr() != 0 || vuno_cpu_get_primask() != 0;
  info.kernel_running = scheduler_running();
  if (info.from_isr) {
    info.isrm = vuno_cpu_get_basepri();
    vuno_cpu_set_basepri(kSyscallBasepri);
    vuno_cpu_isb();
    vuno_cpu_dsb();
  } else if (info.kernel_running) {
    vPortEnterCritical();
  } else {
    vuno_cpu_disable_irq();
  }
  return info;
}

void __vuno_critical_exit(__VunoCriticalInfo info) {
  if (info.from_isr) {
    vuno_cpu_set_basepri(info.isrm);
  } else if (info.kernel_running) {
    vPortExitCritical();
  } else {
    vuno_cpu_enable_irq();
  }
}

bool vuno_kernel_is_irq_or_masked(void) {
  if (vuno_cpu_get_ipsr() != 0) return true;
  // PRIMASK is rarely set, so it is read before the scheduler is asked.
  return vuno_cpu_get_primask() != 0 && vuno_scheduler_started();
}

bool vuno_kernel_is_running(void) { return scheduler_running(); }

int32_t vuno_kernel_lock(void) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  switch (xTaskGetSchedulerState()) {
    case taskSCHEDULER_SUSPENDED:
      return 1;
    case taskSCHEDULER_RUNNING:
      vTaskSuspendAll();
      return 0;
    default:
      return -1;
  }
}

int32_t vuno_kernel_restore_lock(int32_t lock) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  if (!vuno_scheduler_started()) return -1;
  switch (lock) {
    case 1:
      // The lock that returned 1 added no nesting level, so only a running
      // scheduler is suspended again; suspending an already suspended one
      // would leave it suspended after the outer restore.
      if (scheduler_running()) vTaskSuspendAll();
      return 1;
    case 0:
      if (xTaskResumeAll() == pdTRUE || scheduler_running()) return 0;
      return -1;
    default:
      return -1;
  }
}

uint32_t vuno_kernel_get_tick_frequency(void) { return configTICK_RATE_HZ; }

uint32_t vuno_get_tick(void) {
  return vuno_kernel_is_irq_or_masked() ? xTaskGetTickCountFromISR() : xTaskGetTickCount();
}

uint32_t vuno_ms_to_ticks(uint32_t ms) { return ms; }

void vuno_delay_tick(uint32_t ticks) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  TaskHandle_t idle = xTaskGetIdleTaskHandle();
  vuno_check(idle == nullptr || xTaskGetCurrentTaskHandle() != idle);
  if (ticks == 0) {
    vuno_cpu_pend_sv();
    vuno_cpu_dsb();
    vuno_cpu_isb();
    return;
  }
  vTaskDelay(ticks);
}

void vuno_delay_ms(uint32_t ms) {
  if (vuno_cpu_get_ipsr() == 0 && vuno_cpu_get_primask() == 0 && scheduler_running()) {
    if (ms > 0 && ms < 0xFFFFFFFEu) ms++;
    vuno_delay_tick(ms);
    return;
  }
  if (ms > 0) delay_us_wide(static_cast<uint64_t>(ms) * 1000u);
}

void vuno_delay_us(uint32_t us) { delay_us_wide(us); }

}  // extern "C"
