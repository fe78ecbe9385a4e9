// The crash routine (see vuno/check.h).
//
// It runs with interrupts masked from its first step to the end, takes no
// lock and allocates nothing: every piece of the report goes straight to the
// log's raw output, whose masked path never blocks (and drops the report if
// a thread held the log at the moment of the crash; the halt still happens).
//
// The register snapshot: on the chip the check macros hand the message over
// in r12 and the routine stores r0-r11 and lr before touching them. The
// simulated core runs on the host's processor and has no Cortex-M register
// file, so r0-r11 read as 0 there and lr is the routine's return address as
// the compiler gives it.
#include <stddef.h>

#include "FreeRTOS.h"
#include "task.h"
#include "cpu.h"
#include "heap_internal.h"
#include "kernel_calls.h"
#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#if !defined(VUNO_TARGET_CHIP)
#include "vcore.h"
#endif

namespace {

const char *volatile __vuno_check_message = nullptr;
uint32_t __vuno_check_registers[13];

const char *message_text(const char *message) {
  if (message == VUNO_CRASH_MESSAGE_FATAL) return "Fatal Error";
  if (message == VUNO_CRASH_MESSAGE_ASSERT) return "vuno_assert failed";
  if (message == VUNO_CRASH_MESSAGE_CHECK) return "vuno_check failed";
  return message;
}

void kernel_assert_hook(const char *file, int line) {
  (void)file;
  (void)line;
  __vuno_crash_implementation("FreeRTOS Assert");
}

}  // namespace

extern "C" {

void vuno_crash_install_kernel_assert_hook(void) { vPortSetAssertHook(kernel_assert_hook); }

void __vuno_crash_implementation(const char *message) {
  vuno_cpu_disable_irq();
  __vuno_check_message = message;
  for (int n = 0; n < 12; n++) __vuno_check_registers[n] = 0;
  __vuno_check_registers[12] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(__builtin_return_address(0)));

  const uint32_t ipsr = vuno_cpu_get_ipsr();
  const bool in_exception = ipsr != 0;
  const char *text = message_text(__vuno_check_message);
  __vuno_check_message = text;

  vuno_log_puts("\r\n\033[0;31m[CRASH]");
  TaskHandle_t task = vuno_scheduler_started() ? xTaskGetCurrentTaskHandle() : nullptr;
  if (in_exception) {
    vuno_log_puts("[ISR ");
    const char *name = vuno_hal_interrupt_get_name(static_cast<uint8_t>(ipsr & 0xFFu));
    if (name != nullptr) {
      vuno_log_puts(name);
    } else {
      vuno_log_putu32(ipsr & 0xFFu);
    }
    vuno_log_puts("] ");
  } else if (task != nullptr) {
    vuno_log_puts("[");
    vuno_log_puts(pcTaskGetName(task));
    vuno_log_puts("] ");
  } else {
    vuno_log_puts("[main] ");
  }
  vuno_log_puts(text);

  for (uint32_t n = 0; n < 12; n++) {
    vuno_log_puts("\r\n\tr");
    vuno_log_putu32(n);
    vuno_log_puts(" : ");
    vuno_log_puthex32(__vuno_check_registers[n]);
  }
  vuno_log_puts("\r\n\tlr : ");
  vuno_log_puthex32(__vuno_check_registers[12]);

  // The watermark belongs to a task: without one (main, before the
  // scheduler) there is nothing to measure.
  if (!in_exception && task != nullptr) {
    vuno_log_puts("\r\n\tstack watermark: ");
    vuno_log_putu32(static_cast<uint32_t>(uxTaskGetStackHighWaterMark(task)) * 4u);
  }
  // Before the heap's first use there is no region to report.
  const bool heap_ready = memmgr_heap_is_initialised();
  vuno_log_puts("\r\n\t     heap total: ");
  vuno_log_putu32(heap_ready ? static_cast<uint32_t>(memmgr_get_total_heap()) : 0u);
  vuno_log_puts("\r\n\t      heap free: ");
  vuno_log_putu32(static_cast<uint32_t>(memmgr_get_free_heap()));
  vuno_log_puts("\r\n\t heap watermark: ");
  vuno_log_putu32(static_cast<uint32_t>(memmgr_get_minimum_free_heap()));
  vuno_log_puts("\r\n\n");

  const bool debugger = (mmio_read32(CM4_DHCSR) & CM4_DHCSR_C_DEBUGEN) != 0;
  if (vuno_crash_handler(debugger)) {
    const uint32_t pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
    const bool in_flash = vuno_hal_flash_get_base() <= pointer && pointer <= vuno_hal_flash_get_free_end_address();
    vuno_hal_nvm_set_fault_data(in_flash ? text : "Check serial logs");
    vuno_log_puts("\r\nRebooting system.\r\n");
    vuno_log_puts("\033[0m\r\n");
    vuno_hal_power_reset();
  }

  vuno_log_puts("\r\nSystem halted. Connect debugger for more info\r\n");
  vuno_log_puts("\033[0m\r\n");
  vuno_hal_debug_enable();
#if defined(VUNO_TARGET_CHIP)
  for (;;) {
    if (debugger) cm4_bkpt();
    cm4_wfi();
  }
#else
  // The simulated core halts: no context runs again.
  vcore_halt(text);
  for (;;) {
  }
#endif
}

// Container assertions crash with the failed expression as the message.
void containers_assert_failed(const char *expression) { __vuno_crash_implementation(expression); }

}  // extern "C"
