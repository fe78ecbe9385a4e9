// Firmware-side access to the Cortex-M4 core: the special registers (IPSR,
// PRIMASK, BASEPRI), barriers and wait-for-interrupt as intrinsics, and the
// core's memory-mapped registers (SysTick, NVIC, SCB, DWT, debug) at their
// architectural addresses, reached through the register seam (mmio.h).
//
// On the chip the intrinsics are single instructions. On the simulation
// target they drive the virtual core (platform/cortex_m4/sim); unmasking
// (clearing PRIMASK, lowering BASEPRI), DSB and WFI are points at which a
// pending interrupt is taken.
//
// Every call acts on the executing core only: safe from any task and any
// interrupt handler.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "mmio.h"

#ifdef __cplusplus
extern "C" {
#endif

// --- Core registers ------------------------------------------------------------

#define CM4_SYSTICK_CTRL 0xE000E010u
#define CM4_SYSTICK_LOAD 0xE000E014u
#define CM4_SYSTICK_VAL 0xE000E018u
#define CM4_SYSTICK_CALIB 0xE000E01Cu
#define CM4_SYSTICK_CTRL_ENABLE (1u << 0)
#define CM4_SYSTICK_CTRL_TICKINT (1u << 1)
#define CM4_SYSTICK_CTRL_CLKSOURCE (1u << 2)
#define CM4_SYSTICK_CTRL_COUNTFLAG (1u << 16)

#define CM4_NVIC_ISER(n) (0xE000E100u + 4u * (n))  // set-enable, 32 lines a word
#define CM4_NVIC_ICER(n) (0xE000E180u + 4u * (n))  // clear-enable
#define CM4_NVIC_ISPR(n) (0xE000E200u + 4u * (n))  // set-pending
#define CM4_NVIC_ICPR(n) (0xE000E280u + 4u * (n))  // clear-pending
#define CM4_NVIC_IABR(n) (0xE000E300u + 4u * (n))  // active (read-only)
#define CM4_NVIC_IPR(irq) (0xE000E400u + (irq))     // one priority byte a line
#define CM4_NVIC_STIR 0xE000EF00u

#define CM4_SCB_CPUID 0xE000ED00u
#define CM4_SCB_ICSR 0xE000ED04u
#define CM4_SCB_VTOR 0xE000ED08u
#define CM4_SCB_AIRCR 0xE000ED0Cu
#define CM4_SCB_SCR 0xE000ED10u
#define CM4_SCB_CCR 0xE000ED14u
#define CM4_SCB_SHPR1 0xE000ED18u  // priorities of exceptions 4..7 (byte each)
#define CM4_SCB_SHPR2 0xE000ED1Cu  // 8..11 (SVCall in the top byte)
#define CM4_SCB_SHPR3 0xE000ED20u  // 12..15 (PendSV byte 2, SysTick byte 3)
#define CM4_SCB_SHCSR 0xE000ED24u
#define CM4_SCB_CFSR 0xE000ED28u
#define CM4_SCB_HFSR 0xE000ED2Cu
#define CM4_SCB_MMFAR 0xE000ED34u
#define CM4_SCB_BFAR 0xE000ED38u
#define CM4_SCB_CPACR 0xE000ED88u
#define CM4_DHCSR 0xE000EDF0u
#define CM4_DEMCR 0xE000EDFCu

#define CM4_SCB_ICSR_VECTACTIVE_MASK 0x1FFu
#define CM4_SCB_ICSR_PENDSTCLR (1u << 25)
#define CM4_SCB_ICSR_PENDSTSET (1u << 26)
#define CM4_SCB_ICSR_PENDSVCLR (1u << 27)
#define CM4_SCB_ICSR_PENDSVSET (1u << 28)
#define CM4_SCB_ICSR_NMIPENDSET (1u << 31)
#define CM4_SCB_AIRCR_VECTKEY (0x05FAu << 16)
#define CM4_SCB_AIRCR_PRIGROUP_SHIFT 8
#define CM4_SCB_AIRCR_PRIGROUP_MASK (7u << 8)
#define CM4_SCB_AIRCR_SYSRESETREQ (1u << 2)
#define CM4_SCB_SHCSR_MEMFAULTENA (1u << 16)
#define CM4_SCB_SHCSR_BUSFAULTENA (1u << 17)
#define CM4_SCB_SHCSR_USGFAULTENA (1u << 18)
#define CM4_SCB_CFSR_MMARVALID (1u << 7)
#define CM4_SCB_CFSR_PRECISERR (1u << 9)
#define CM4_SCB_CFSR_BFARVALID (1u << 15)
#define CM4_SCB_HFSR_FORCED (1u << 30)
#define CM4_DHCSR_C_DEBUGEN (1u << 0)
#define CM4_DEMCR_MON_EN (1u << 16)
#define CM4_DEMCR_TRCENA (1u << 24)

#define CM4_DWT_CTRL 0xE0001000u
#define CM4_DWT_CYCCNT 0xE0001004u
#define CM4_DWT_CTRL_CYCCNTENA (1u << 0)

// Implemented priority bits: priorities are register values whose low two
// bits read as zero (0x00, 0x04, ... 0xFC).
#define CM4_NVIC_PRIO_BITS 6

// --- Intrinsics --------------------------------------------------------------

#if defined(VUNO_TARGET_CHIP)

static inline uint32_t cm4_get_ipsr(void) {
  uint32_t r;
  __asm__ volatile("mrs %0, ipsr" : "=r"(r));
  return r;
}
static inline uint32_t cm4_get_primask(void) {
  uint32_t r;
  __asm__ volatile("mrs %0, primask" : "=r"(r));
  return r;
}
static inline void cm4_disable_irq(void) { __asm__ volatile("cpsid i" ::: "memory"); }
static inline void cm4_enable_irq(void) { __asm__ volatile("cpsie i" ::: "memory"); }
static inline uint32_t cm4_get_basepri(void) {
  uint32_t r;
  __asm__ volatile("mrs %0, basepri" : "=r"(r));
  return r;
}
static inline void cm4_set_basepri(uint32_t value) { __asm__ volatile("msr basepri, %0" ::"r"(value) : "memory"); }
static inline void cm4_dsb(void) { __asm__ volatile("dsb" ::: "memory"); }
static inline void cm4_isb(void) { __asm__ volatile("isb" ::: "memory"); }
static inline void cm4_dmb(void) { __asm__ volatile("dmb" ::: "memory"); }
static inline void cm4_wfi(void) { __asm__ volatile("wfi" ::: "memory"); }
static inline void cm4_bkpt(void) { __asm__ volatile("bkpt 0" ::: "memory"); }

#else

// The virtual core (platform/cortex_m4/sim). Its special registers are one
// block that the intrinsics read and write in place, as the chip's single
// instructions do: a mask raised or a register read costs no call. The
// compiler barriers keep the chip's "memory" clobbers: nothing moves across
// a mask change. Unmasking, DSB and WFI enter the simulation
// (vcore.h: interrupts are taken only at its points), so a pending
// interrupt is taken exactly where the chip would take it.
struct vcore_special_registers {
  uint32_t ipsr;    // the exception number being handled, 0 in thread mode
  uint8_t basepri;  // 0: no mask; else a priority register value
  uint8_t primask;  // 1: every interrupt held off but NMI and HardFault
};
extern struct vcore_special_registers vcore_special;
void vcore_sim_point(void);
void vcore_wait_for_interrupt(void);

#define CM4_SIM_COMPILER_BARRIER() __asm__ volatile("" ::: "memory")

static inline uint32_t cm4_get_ipsr(void) { return vcore_special.ipsr; }
static inline uint32_t cm4_get_primask(void) { return vcore_special.primask; }
static inline void cm4_disable_irq(void) {
  CM4_SIM_COMPILER_BARRIER();
  vcore_special.primask = 1;
  CM4_SIM_COMPILER_BARRIER();
}
static inline void cm4_enable_irq(void) {
  CM4_SIM_COMPILER_BARRIER();
  vcore_special.primask = 0;
  vcore_sim_point();
}
static inline uint32_t cm4_get_basepri(void) { return vcore_special.basepri; }
static inline void cm4_set_basepri(uint32_t value) {
  CM4_SIM_COMPILER_BARRIER();
  const uint8_t old = vcore_special.basepri;
  const uint8_t v = (uint8_t)(value & 0xFCu);
  vcore_special.basepri = v;
  // Lowering the mask (0 is "none") may let a pending interrupt in.
  if (v == 0 ? old != 0 : (old != 0 && v > old)) vcore_sim_point();
  CM4_SIM_COMPILER_BARRIER();
}
static inline void cm4_dsb(void) { vcore_sim_point(); }
// The firmware issues ISB beside a DSB (after a request to switch, a mask
// or a register change): the DSB's point takes what is pending, and whether
// the chip takes it between the two barriers or after the ISB, nothing else
// runs in between. One point for the pair.
static inline void cm4_isb(void) { CM4_SIM_COMPILER_BARRIER(); }
static inline void cm4_dmb(void) { CM4_SIM_COMPILER_BARRIER(); }
static inline void cm4_wfi(void) { vcore_wait_for_interrupt(); }
// No debugger halts a simulated core: a breakpoint is a simulation point.
static inline void cm4_bkpt(void) { vcore_sim_point(); }

#endif

// Requests a context switch: sets PENDSVSET, then the barriers that make
// the switch happen at once when nothing masks it.
static inline void cm4_pend_pendsv(void) {
  mmio_write32(CM4_SCB_ICSR, CM4_SCB_ICSR_PENDSVSET);
  cm4_dsb();
  cm4_isb();
}

// --- NVIC helpers (line numbers 0 .. 98) ---------------------------------------

static inline void cm4_nvic_enable(unsigned irq) { mmio_write32(CM4_NVIC_ISER(irq >> 5), 1u << (irq & 31u)); }
static inline void cm4_nvic_disable(unsigned irq) {
  mmio_write32(CM4_NVIC_ICER(irq >> 5), 1u << (irq & 31u));
  cm4_dsb();
  cm4_isb();
}
static inline void cm4_nvic_set_pending(unsigned irq) { mmio_write32(CM4_NVIC_ISPR(irq >> 5), 1u << (irq & 31u)); }
static inline void cm4_nvic_clear_pending(unsigned irq) { mmio_write32(CM4_NVIC_ICPR(irq >> 5), 1u << (irq & 31u)); }
// `priority` is the preemption level 0 .. 63 (0 most urgent).
static inline void cm4_nvic_set_priority(unsigned irq, uint32_t priority) {
  mmio_write8(CM4_NVIC_IPR(irq), (uint8_t)(priority << (8 - CM4_NVIC_PRIO_BITS)));
}
static inline uint32_t cm4_nvic_get_priority(unsigned irq) {
  return (uint32_t)mmio_read8(CM4_NVIC_IPR(irq)) >> (8 - CM4_NVIC_PRIO_BITS);
}

#ifdef __cplusplus
}
#endif
