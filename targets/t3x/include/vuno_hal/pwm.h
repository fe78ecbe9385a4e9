// The RGB status light on three MCPWM channels at 3 kHz.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Clock on, channels 0 (red), 2 (green) and 3 (blue) configured, outputs
// idle. Called once on "Init". The PWM calls belong to one thread (the
// status-lights service): not thread-safe, not interrupt-safe.
void vuno_hal_pwm_init(void);
// Runs the channels and puts the colour pins in the PWM function.
void vuno_hal_pwm_start(void);
// Colour pins back to inputs (dark), channels stopped and reset.
void vuno_hal_pwm_stop(void);
// Duty of each colour: value x period >> 16 (0 dark, 65535 one count short
// of the full period).
void vuno_hal_pwm_set_rgb(uint16_t red, uint16_t green, uint16_t blue);

// The period in timer counts: SystemCoreClock / 3000. Thread-safe and
// interrupt-safe.
uint32_t vuno_hal_pwm_period(void);

#ifdef __cplusplus
}
#endif
