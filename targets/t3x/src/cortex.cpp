// The cycle counter and system reset.
#include "vuno_hal/cortex.h"

#include "cm4.h"
#include "siwx917_vendor_clock.h"

extern "C" {

void vuno_hal_cortex_init_early(void) {
  mmio_set_bits32(CM4_DEMCR, CM4_DEMCR_TRCENA | CM4_DEMCR_MON_EN);
  mmio_write32(CM4_DWT_CYCCNT, 0);
  mmio_set_bits32(CM4_DWT_CTRL, CM4_DWT_CTRL_CYCCNTENA);
}

void vuno_hal_cortex_system_reset(void) {
  cm4_dsb();
  const uint32_t grouping = mmio_read32(CM4_SCB_AIRCR) & CM4_SCB_AIRCR_PRIGROUP_MASK;
  mmio_write32(CM4_SCB_AIRCR, CM4_SCB_AIRCR_VECTKEY | grouping | CM4_SCB_AIRCR_SYSRESETREQ);
  cm4_dsb();
  for (;;) {
    cm4_wfi();
  }
}

void vuno_hal_power_reset(void) { vuno_hal_cortex_system_reset(); }

uint32_t vuno_hal_cpu_get_cycle_count(void) { return mmio_read32(CM4_DWT_CYCCNT); }

uint32_t vuno_hal_cpu_get_cycles_per_us(void) { return SystemCoreClock / 1000000u; }

}  // extern "C"
