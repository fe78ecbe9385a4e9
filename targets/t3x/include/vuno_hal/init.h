// The hardware layer's two ordered initialisation lists.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Before the scheduler: cycle counter, clock, bus, DMA, pins, OS hook.
// Not thread-safe.
void vuno_hal_init_early(void);
// On "Init": memory, clock, RNG, serial control (the log reaches the debug
// console from here on), interrupts, pin interrupts, PWM, TLS platform.
// Not thread-safe.
void vuno_hal_init(void);

#ifdef __cplusplus
}
#endif
