// The firmware's core intrinsics (cm4.h) on the virtual core. Unmasking,
// barriers and WFI are simulation points, so a pending interrupt is taken
// exactly where the chip would take it.
#include "cm4.h"
#include "core_state.h"

using vcore_sim::core;

extern "C" {

uint32_t cm4_get_ipsr(void) { return core().ipsr; }
uint32_t cm4_get_primask(void) { return core().primask ? 1u : 0u; }
void cm4_disable_irq(void) {
  core().primask = true;
  vcore_sim::preemption_changed();
}
void cm4_enable_irq(void) {
  core().primask = false;
  vcore_sim::preemption_changed();
  vcore_sim_point();
}
uint32_t cm4_get_basepri(void) { return core().basepri; }
void cm4_set_basepri(uint32_t value) {
  const uint8_t old = core().basepri;
  const uint8_t v = (uint8_t)(value & 0xFCu);
  core().basepri = v;
  if (v != old) vcore_sim::preemption_changed();
  // Lowering the mask (0 is "none") may let a pending interrupt in.
  if (v == 0 ? old != 0 : (old != 0 && v > old)) vcore_sim_point();
}
void cm4_dsb(void) { vcore_sim_point(); }
void cm4_isb(void) { vcore_sim_point(); }
void cm4_dmb(void) {}
void cm4_wfi(void) { vcore_wait_for_interrupt(); }
void cm4_bkpt(void) { vcore_sim_point(); }

}  // extern "C"
