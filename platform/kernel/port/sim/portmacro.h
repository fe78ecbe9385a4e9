// The kernel port for the virtual Cortex-M4F core: types and the macros the
// portable kernel code uses. The port follows the ARM_CM4F port's model:
// critical sections raise BASEPRI to configMAX_SYSCALL_INTERRUPT_PRIORITY
// with a nesting count, the context switch runs in PendSV at the lowest
// priority, and SysTick drives the tick.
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
#define portTICK_TYPE_IS_ATOMIC 1
#define portSTACK_GROWTH (-1)
#define portTICK_PERIOD_MS ((TickType_t)1000u / configTICK_RATE_HZ)
#define portBYTE_ALIGNMENT 8
#define portBYTE_ALIGNMENT_MASK 0x0007
#define configSTACK_DEPTH_TYPE uint32_t
#define configRUN_TIME_COUNTER_TYPE uint32_t

// Scheduling. portYIELD pends PendSV; the switch happens at once in thread
// mode with interrupts unmasked, else when the critical section or the
// interrupt handler ends.
void vPortYield(void);
#define portYIELD() vPortYield()
#define portYIELD_WITHIN_API() vPortYield()
#define portEND_SWITCHING_ISR(switch_required) \
  do {                                         \
    if (switch_required) vPortYield();         \
  } while (0)
#define portYIELD_FROM_ISR(x) portEND_SWITCHING_ISR(x)

// Interrupt masking and critical sections.
uint32_t ulPortRaiseBASEPRI(void);
void vPortSetBASEPRI(uint32_t basepri);
void vPortEnterCritical(void);
void vPortExitCritical(void);
#define portDISABLE_INTERRUPTS() ((void)ulPortRaiseBASEPRI())
#define portENABLE_INTERRUPTS() vPortSetBASEPRI(0)
#define portSET_INTERRUPT_MASK_FROM_ISR() ulPortRaiseBASEPRI()
#define portCLEAR_INTERRUPT_MASK_FROM_ISR(x) vPortSetBASEPRI(x)
#define portENTER_CRITICAL() vPortEnterCritical()
#define portEXIT_CRITICAL() vPortExitCritical()

// True while an exception is active (IPSR non-zero).
BaseType_t xPortIsInsideInterrupt(void);
// Asserts that the running interrupt may call the kernel's FromISR API (its
// priority is at or below configMAX_SYSCALL_INTERRUPT_PRIORITY in urgency).
void vPortValidateInterruptPriority(void);
#define portASSERT_IF_INTERRUPT_PRIORITY_INVALID() vPortValidateInterruptPriority()

// Ready-priority bitmap with count-leading-zeros, as on the chip.
#define portRECORD_READY_PRIORITY(prio, ready) ((ready) |= (1UL << (prio)))
#define portRESET_READY_PRIORITY(prio, ready) ((ready) &= ~(1UL << (prio)))
#define portGET_HIGHEST_PRIORITY(top, ready) ((top) = (31UL - (UBaseType_t)__builtin_clz(ready)))

// Run-time statistics: the core's run-time counter in cycles, which in fast
// mode also counts the host time code really took (wraps at 32 bits).
uint32_t ulPortGetRunTimeCounterValue(void);
#define portCONFIGURE_TIMER_FOR_RUN_TIME_STATS()
#define portGET_RUN_TIME_COUNTER_VALUE() ulPortGetRunTimeCounterValue()

// Tickless idle and the idle wait (the idle task's wait-for-interrupt).
void vPortSuppressTicksAndSleep(TickType_t expected_idle_ticks);
#define portSUPPRESS_TICKS_AND_SLEEP(x) vPortSuppressTicksAndSleep(x)
void vPortIdleWait(void);

#define portNOP()
#define portMEMORY_BARRIER() __asm__ volatile("" ::: "memory")
#define portSOFTWARE_BARRIER() portMEMORY_BARRIER()

#ifdef __cplusplus
}
#endif
