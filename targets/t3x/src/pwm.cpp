// The status light's PWM: MCPWM channels 0 (red), 2 (green), 3 (blue).
#include "vuno_hal/pwm.h"

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "siwx917_vendor_mcpwm.h"
#include "vuno/check.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/gpio.h"
#include "vuno_hal/resources.h"

namespace {

// Drives three PWM channels that share one period taken from the core clock. Init enables the
// peripheral's clock and sets each channel up with zero duty, start runs the counters and then
// connects the pins, and stop undoes this in reverse. Colours go straight to the duty registers,
// scaled to the period. The channel order is red, green, blue, which the colour setter relies on.
constexpr uint8_t kChannels[] = {0, 2, 3};
constexpr uint32_t kPwmHz = 3000;

const GpioPin *const kPins[] = {&gpio_pwm_red, &gpio_pwm_green, &gpio_pwm_blue};

uint32_t reg(uint32_t offset) { return SIWX917_MCPWM_BASE + offset; }

void write_duty(uint8_t channel, uint32_t duty) {
  mmio_modify32(reg(SIWX917_MCPWM_DUTY_OFF(channel)), 0xFFFFu, duty);
}

void configure_channel(uint8_t channel) {
  vuno_check(channel <= 3);
  mcpwm_set_time_period(MCPWM, channel, static_cast<uint16_t>(vuno_hal_pwm_period()), 0);
  mcpwm_set_output_mode(MCPWM, 0, channel);
  write_duty(channel, 0);
  mcpwm_set_base_timer_mode(MCPWM, 0, channel);
  mmio_set_bits32(reg(SIWX917_MCPWM_SYNC_OFF), 1u);
}

}  // namespace

extern "C" {

// Clock ticks per PWM cycle. The channels take it as 16 bits, so the core clock must stay below
// 65536 * 3000 = 196.608 MHz.
uint32_t vuno_hal_pwm_period(void) { return SystemCoreClock / kPwmHz; }

void vuno_hal_pwm_init(void) {
  vuno_hal_bus_enable(VunoHalBusMCPWM_PCLK);
  mcpwm_set_output_polarity(MCPWM, 1, 1);
  for (uint8_t channel : kChannels) configure_channel(channel);
  for (uint8_t channel : kChannels) mcpwm_period_control_config(MCPWM, 0, 0, channel);
  for (unsigned n = 0; n < 3; ++n) {
    mmio_write32(reg(SIWX917_MCPWM_DUTY_UPDATE_OFF), 1);
    mmio_write32(reg(SIWX917_MCPWM_PERIOD_UPDATE_OFF), 1);
  }
}

void vuno_hal_pwm_start(void) {
  mmio_clear_bits32(reg(SIWX917_MCPWM_OVERRIDE_OFF), 1u);
  mmio_clear_bits32(reg(SIWX917_MCPWM_FAULT_A_OFF), 1u);
  mmio_clear_bits32(reg(SIWX917_MCPWM_FAULT_B_OFF), 1u);
  for (uint8_t channel : kChannels) mcpwm_start(MCPWM, channel);
  for (const GpioPin *pin : kPins) {
    vuno_hal_gpio_init_ex(pin, GpioModeOutputPushPull, GpioPullNo, GpioSpeedHigh, GpioAltFn10);
  }
}

void vuno_hal_pwm_stop(void) {
  // Pins leave the PWM function first, so the light never shows the counters being halted and
  // reset.
  for (const GpioPin *pin : kPins) vuno_hal_gpio_init_simple(pin, GpioModeInput);
  for (uint8_t channel : kChannels) {
    mcpwm_stop(MCPWM, channel);
    mcpwm_counter_reset(MCPWM, channel);
  }
}

void vuno_hal_pwm_set_rgb(uint16_t red, uint16_t green, uint16_t blue) {
  const uint32_t period = vuno_hal_pwm_period();
  const uint16_t values[] = {red, green, blue};
  // 65535 stands just below full scale: with a period of 1000, 32768 gives 500 and 65535 gives
  // 999. The product fits 32 bits because the period fits 16.
  for (unsigned n = 0; n < 3; ++n) write_duty(kChannels[n], (values[n] * period) >> 16);
}

}  // extern "C"
