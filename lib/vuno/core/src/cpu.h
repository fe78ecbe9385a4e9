// The core's status and mask registers as the runtime uses them (not public): thin
// names over the Cortex-M4 intrinsics (cm4.h).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "cm4.h"

static inline uint32_t vuno_cpu_get_ipsr(void) { return cm4_get_ipsr(); }
static inline uint32_t vuno_cpu_get_primask(void) { return cm4_get_primask(); }
static inline uint32_t vuno_cpu_get_basepri(void) { return cm4_get_basepri(); }
static inline void vuno_cpu_set_basepri(uint32_t value) { cm4_set_basepri(value); }
static inline void vuno_cpu_disable_irq(void) { cm4_disable_irq(); }
static inline void vuno_cpu_enable_irq(void) { cm4_enable_irq(); }
static inline void vuno_cpu_dsb(void) { cm4_dsb(); }
static inline void vuno_cpu_isb(void) { cm4_isb(); }
// Sets PendSV pending in the interrupt control register (no barriers).
static inline void vuno_cpu_pend_sv(void) { mmio_write32(CM4_SCB_ICSR, CM4_SCB_ICSR_PENDSVSET); }
// An exception is active (IPSR non-zero).
static inline bool vuno_cpu_in_exception(void) { return cm4_get_ipsr() != 0; }
