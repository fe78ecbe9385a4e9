// The kernel port's types and macros for the chip's Cortex-M4F core, as far
// as the firmware needs them to compile against the kernel's headers: the
// kernel itself and its port's code come with the chip's SDK, not from here.
//
// Written from the ARMv7-M architecture: the context switch is requested by
// setting PENDSVSET in the ICSR; critical sections raise BASEPRI to
// configMAX_SYSCALL_INTERRUPT_PRIORITY (so interrupts above it, the
// "KamiSama" ones, stay live) with a nesting count kept by the port; IPSR is
// non-zero inside an exception. Every macro is interrupt-safe unless its
// comment says otherwise.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t StackType_t;
typedef long BaseType_t;
typedef unsigned long UBaseType_t;
typedef uint32_t TickType_t;
#define portMAX_DELAY ((TickType_t)0xFFFFFFFFu)
// A 32-bit tick is read and written in one access on this core.
#define portTICK_TYPE_IS_ATOMIC 1
#define portSTACK_GROWTH (-1)
#define portTICK_PERIOD_MS ((TickType_t)1000u / configTICK_RATE_HZ)
// The AAPCS wants 8-byte stack alignment at public interfaces.
#define portBYTE_ALIGNMENT 8
#define portBYTE_ALIGNMENT_MASK 0x0007
#define configSTACK_DEPTH_TYPE uint32_t
#define configRUN_TIME_COUNTER_TYPE uint32_t

// Scheduling: pend PendSV (ICSR bit 28), then make the write take effect
// before the next instruction. The switch itself runs when PendSV, at the
// lowest priority, is taken.
#define portNVIC_INT_CTRL_REG (*(volatile uint32_t *)0xE000ED04u)
#define portNVIC_PENDSVSET_BIT (1UL << 28)
#define portYIELD()                                  \
  do {                                               \
    portNVIC_INT_CTRL_REG = portNVIC_PENDSVSET_BIT;  \
    __asm__ volatile("dsb" ::: "memory");            \
    __asm__ volatile("isb");                         \
  } while (0)
#define portYIELD_WITHIN_API() portYIELD()
#define portEND_SWITCHING_ISR(switch_required) \
  do {                                         \
    if (switch_required) portYIELD();          \
  } while (0)
#define portYIELD_FROM_ISR(x) portEND_SWITCHING_ISR(x)

// Interrupt masking through BASEPRI. Raising returns the previous value for
// the matching restore; the barriers make the new mask hold before the
// next instruction.
static inline uint32_t ulPortRaiseBASEPRI(void) {
  uint32_t previous;
  uint32_t raised = configMAX_SYSCALL_INTERRUPT_PRIORITY;
  __asm__ volatile("mrs %0, basepri\n\tmsr basepri, %1\n\tisb\n\tdsb" : "=&r"(previous) : "r"(raised) : "memory");
  return previous;
}
static inline void vPortSetBASEPRI(uint32_t basepri) { __asm__ volatile("msr basepri, %0" ::"r"(basepri) : "memory"); }
// Thread mode only; the port keeps the nesting count.
void vPortEnterCritical(void);
void vPortExitCritical(void);
#define portDISABLE_INTERRUPTS() ((void)ulPortRaiseBASEPRI())
#define portENABLE_INTERRUPTS() vPortSetBASEPRI(0)
#define portSET_INTERRUPT_MASK_FROM_ISR() ulPortRaiseBASEPRI()
#define portCLEAR_INTERRUPT_MASK_FROM_ISR(x) vPortSetBASEPRI(x)
#define portENTER_CRITICAL() vPortEnterCritical()
#define portEXIT_CRITICAL() vPortExitCritical()

// True while an exception is active (IPSR non-zero).
static inline BaseType_t xPortIsInsideInterrupt(void) {
  uint32_t ipsr;
  __asm__ volatile("mrs %0, ipsr" : "=r"(ipsr));
  return ipsr != 0 ? 1 : 0;
}
// Asserts that the running interrupt may call the kernel's FromISR API.
void vPortValidateInterruptPriority(void);
#define portASSERT_IF_INTERRUPT_PRIORITY_INVALID() vPortValidateInterruptPriority()

// Ready-priority bitmap with the core's count-leading-zeros instruction.
#define portRECORD_READY_PRIORITY(prio, ready) ((ready) |= (1UL << (prio)))
#define portRESET_READY_PRIORITY(prio, ready) ((ready) &= ~(1UL << (prio)))
#define portGET_HIGHEST_PRIORITY(top, ready) ((top) = (31UL - (UBaseType_t)__builtin_clz(ready)))

// Run-time statistics: the DWT cycle counter (wraps at 32 bits).
#define portCONFIGURE_TIMER_FOR_RUN_TIME_STATS()
#define portGET_RUN_TIME_COUNTER_VALUE() (*(volatile uint32_t *)0xE0001004u)

// Tickless idle, provided by the port.
void vPortSuppressTicksAndSleep(TickType_t expected_idle_ticks);
#define portSUPPRESS_TICKS_AND_SLEEP(x) vPortSuppressTicksAndSleep(x)

#define portNOP() __asm__ volatile("nop")
#define portMEMORY_BARRIER() __asm__ volatile("" ::: "memory")
#define portSOFTWARE_BARRIER() portMEMORY_BARRIER()

#ifdef __cplusplus
}
#endif
