// The interrupt registry (five lines a driver can claim), the priorities of
// the kernel's exceptions, fault reports, time spent in interrupt routines
// and the exception names of the crash report.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoHalInterruptIdTimer0 = 0,
  VunoHalInterruptIdTimer1 = 1,
  VunoHalInterruptIdTimer2 = 2,
  VunoHalInterruptIdTimer3 = 3,
  VunoHalInterruptIdQEI = 4,
  VunoHalInterruptIdMax = 5,
} VunoHalInterruptId;

// Hardware priority = 10 - value (lower numbers preempt).
typedef enum {
  VunoHalInterruptPriorityLowest = -3,
  VunoHalInterruptPriorityLower = -2,
  VunoHalInterruptPriorityLow = -1,
  VunoHalInterruptPriorityNormal = 0,
  VunoHalInterruptPriorityHigh = 1,
  VunoHalInterruptPriorityHigher = 2,
  VunoHalInterruptPriorityHighest = 3,
  VunoHalInterruptPriorityKamiSama = 6,
} VunoHalInterruptPriority;

typedef void (*VunoHalInterruptISR)(void *context);

typedef struct {
  VunoHalInterruptISR isr;
  void *context;
} VunoHalInterruptISRPair;

typedef struct {
  VunoHalInterruptISRPair isr[VunoHalInterruptIdMax];
  uint32_t counter_time_in_isr_total;  // processor cycles, wraps
} VunoHalIterrupt;

// Written by registration and the timed handlers only.
extern VunoHalIterrupt vuno_hal_interrupt;
// The interrupt line of each id.
extern const uint8_t vuno_hal_interrupt_irqn[VunoHalInterruptIdMax];

// SVCall priority 0, PendSV 15, the MemManage, BusFault and UsageFault
// exceptions enabled; logs "Init OK" under "VunoHalInterrupt". Called once
// on "Init". Not thread-safe.
void vuno_hal_interrupt_init(void);

// Attaches `isr` (with `context`) to line `index` at `priority`, or with a
// null `isr` detaches the line. Fatal: an index above 4, a priority outside
// -3..3 other than 6, a routine for a taken slot. Thread context; not
// thread-safe (one owner per slot), not interrupt-safe.
void vuno_hal_interrupt_set_isr_ex(VunoHalInterruptId index, VunoHalInterruptPriority priority,
                                   VunoHalInterruptISR isr, void *context);
// The same at VunoHalInterruptPriorityNormal.
void vuno_hal_interrupt_set_isr(VunoHalInterruptId index, VunoHalInterruptISR isr, void *context);

// Cycles spent in the timed handlers so far (wraps). Thread-safe and
// interrupt-safe (one word).
uint32_t vuno_hal_interrupt_get_time_in_isr_total(void);

// vuno_hal_interrupt_get_name (vuno/hal_calls.h): the name of an exception
// number, or null. Thread-safe and interrupt-safe.

// Hardware priority register value of a preemption level under the current
// priority grouping (sub-priority 0). Thread-safe and interrupt-safe.
uint32_t vuno_hal_interrupt_encode_priority(uint32_t preempt);

#ifdef __cplusplus
}
#endif
