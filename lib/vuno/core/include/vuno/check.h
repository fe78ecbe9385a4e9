// Checks and the crash routine: the firmware's single way to stop on a broken
// invariant.
//
// vuno_check and vuno_assert test a condition and, when it is false, enter
// __vuno_crash_implementation, which masks interrupts, writes the crash
// report through the log's raw output and halts (or reboots if the target's
// crash hook asks for it). Misuse is fatal, not reported: the runtime uses
// these for preconditions and its own invariants, never for input from
// outside.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Crash message codes; any other value is a pointer to a NUL-terminated text.
#define VUNO_CRASH_MESSAGE_FATAL ((const char *)0)   // "Fatal Error"
#define VUNO_CRASH_MESSAGE_ASSERT ((const char *)1)  // "vuno_assert failed"
#define VUNO_CRASH_MESSAGE_CHECK ((const char *)2)   // "vuno_check failed"

// Prints the crash report for `message` and halts. Never returns.
// Thread-safe and interrupt-safe: callable from any context, including with
// interrupts masked.
__attribute__((noreturn, noinline)) void __vuno_crash_implementation(const char *message);

// Makes every failed kernel assertion a crash with "FreeRTOS Assert".
// Call once before the scheduler starts. Not thread-safe, not
// interrupt-safe.
void vuno_crash_install_kernel_assert_hook(void);

// Target hook, called at the end of the report with whether a debugger is
// attached; returns true to reboot instead of halting. Defined by the target
// (this target's hook always answers false).
bool vuno_crash_handler(bool dap_debug);

#ifdef __cplusplus
}
#endif

// Crash with a text (or one of the codes above).
#define vuno_crash(message) __vuno_crash_implementation(message)

// Always compiled in: a false condition crashes with "vuno_check failed".
#define vuno_check(condition) \
  do {                                                      \
    if (__builtin_expect(!(condition), 0)) {                \
      __vuno_crash_implementation(VUNO_CRASH_MESSAGE_CHECK); \
    }                                                       \
  } while (0)

// Compiled in in this firmware: a false condition crashes with
// "vuno_assert failed".
#define vuno_assert(condition) \
  do {                                                       \
    if (__builtin_expect(!(condition), 0)) {                 \
      __vuno_crash_implementation(VUNO_CRASH_MESSAGE_ASSERT); \
    }                                                        \
  } while (0)
