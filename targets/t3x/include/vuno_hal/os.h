// The operating-system hooks of the hardware layer.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Logs "Init OK" under "VunoHalOs" (before serial control: never seen).
// Early initialisation. Not thread-safe.
void vuno_hal_os_init(void);

// The SysTick hook: runs the kernel's tick once the scheduler has started.
// Interrupt context only (SysTick).
void vuno_hal_os_tick(void);

#ifdef __cplusplus
}
#endif
