// The board's pins and the input pin table.
#include "vuno_hal/resources.h"

#include "cm4.h"
#include "siwx917_regs.h"
#include "vuno/log.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/interrupt.h"

extern "C" {

// Defines the board's pins as constants that the drivers refer to by address, and the table that
// ties input pins to buttons and switch positions. The early init turns on the GPIO clocks, sets
// the pads and makes each table pin an input. The later init gives the GPIO interrupt lines one
// common priority and enables them in the NVIC.
const GpioPin gpio_sw_ok = {GpioTypeUulp, 1};
const GpioPin gpio_sw_back = {GpioTypeUulp, 3};
const GpioPin gpio_sw_start_pause = {GpioTypeUulp, 2};
const GpioPin gpio_sw_yaro = {GpioTypeHp, 50};
const GpioPin gpio_sw_status = {GpioTypeUlp, 7};
const GpioPin gpio_sw_off = {GpioTypeUulp, 0};
const GpioPin gpio_sw_apps = {GpioTypeUlp, 6};
const GpioPin gpio_sw_settings = {GpioTypeHp, 51};
const GpioPin gpio_encoder_a = {GpioTypeUlp, 9};
const GpioPin gpio_encoder_b = {GpioTypeUlp, 10};
// The HP pads on which the encoder's phases reach the QEI; the knob driver sets these up together
// with the ULP pins above.
const GpioPin gpio_i_encoder_a = {GpioTypeHp, 73};
const GpioPin gpio_i_encoder_b = {GpioTypeHp, 74};
const GpioPin gpio_pwm_red = {GpioTypeHp, 7};
const GpioPin gpio_pwm_green = {GpioTypeHp, 11};
const GpioPin gpio_pwm_blue = {GpioTypeHp, 15};
const GpioPin gpio_usart0_tx = {GpioTypeHp, 54};
const GpioPin gpio_usart0_rx = {GpioTypeHp, 55};
const GpioPin gpio_usart0_rts = {GpioTypeHp, 53};
const GpioPin gpio_usart0_cts = {GpioTypeHp, 56};
const GpioPin gpio_uart1_tx = {GpioTypeUlp, 11};
const GpioPin gpio_uart1_rx = {GpioTypeUlp, 8};
// UART1's second pair of HP pads; nothing opens UART1.
const GpioPin gpio_i_uart1_tx = {GpioTypeHp, 30};
const GpioPin gpio_i_uart1_rx = {GpioTypeHp, 29};
const GpioPin gpio_ulp_uart_tx = {GpioTypeHp, 9};
const GpioPin gpio_ulp_uart_rx = {GpioTypeHp, 8};
// The ULP pins whose function 3 (the ULP UART) reaches the HP pads above.
const GpioPin gpio_ulp_2 = {GpioTypeUlp, 2};
const GpioPin gpio_ulp_i_3 = {GpioTypeUlp, 3};

// Buttons fire on both edges, so press and release are both seen. A switch position fires on the
// falling edge only, when it is selected.
const InputPin input_pins[] = {
    {&gpio_sw_ok, "Ok", GpioConditionRiseFall, InputDeviceButton, {InputButtonOk}},
    {&gpio_sw_back, "Back", GpioConditionRiseFall, InputDeviceButton, {InputButtonBack}},
    {&gpio_sw_start_pause, "Start/Pause", GpioConditionRiseFall, InputDeviceButton, {InputButtonStart}},
    {&gpio_sw_yaro, "Switch Yaro", GpioConditionFall, InputDeviceSwitch, {InputSwitchPositionYaro}},
    {&gpio_sw_status, "Switch Status", GpioConditionFall, InputDeviceSwitch, {InputSwitchPositionStatus}},
    {&gpio_sw_off, "Switch Off", GpioConditionFall, InputDeviceSwitch, {InputSwitchPositionOff}},
    {&gpio_sw_apps, "Switch Apps", GpioConditionFall, InputDeviceSwitch, {InputSwitchPositionApps}},
    {&gpio_sw_settings, "Switch Settings", GpioConditionFall, InputDeviceSwitch, {InputSwitchPositionSettings}},
};
// Follows the table by itself, now 8; being 8 bits wide it holds at most 255 rows.
const uint8_t input_pins_count = sizeof input_pins / sizeof input_pins[0];

void vuno_hal_resources_init_early(void) {
  // Both clocks come first, since the pad and pin setup below works on blocks that they feed.
  vuno_hal_bus_enable(VunoHalBusEGPIO_CLK);
  vuno_hal_bus_enable(VunoHalBusUlpEGPIO_CLK_EN);
  mmio_write32(SIWX917_PAD_SELECT1_REG, 0x3FFDFEu);
  mmio_write32(SIWX917_PAD_SELECT2_REG, 0xFCEu);
  for (uint8_t n = 0; n < input_pins_count; ++n) {
    const GpioPin *pin = input_pins[n].gpio;
    // HP and ULP inputs get a pull-up here, UULP inputs none.
    vuno_hal_gpio_init(pin, GpioModeInput, pin->type == GpioTypeUulp ? GpioPullNo : GpioPullUp, GpioSpeedLow);
  }
}

void vuno_hal_resources_init(void) {
  constexpr uint32_t kPinPriority = 5;
  const uint8_t encoded = static_cast<uint8_t>(vuno_hal_interrupt_encode_priority(kPinPriority));
  // Each EGPIO slot has an interrupt line of its own, while the ULP pins and the UULP pins are
  // served by one line per group.
  for (unsigned slot = 0; slot < SIWX917_EGPIO_SLOTS; ++slot) {
    // Priority goes in before the enable, so that an interrupt already pending cannot run at the
    // wrong level.
    mmio_write8(CM4_NVIC_IPR(SIWX917_IRQ_EGPIO_PIN(slot)), encoded);
    cm4_nvic_enable(SIWX917_IRQ_EGPIO_PIN(slot));
  }
  mmio_write8(CM4_NVIC_IPR(SIWX917_IRQ_ULP_EGPIO_PIN), encoded);
  cm4_nvic_enable(SIWX917_IRQ_ULP_EGPIO_PIN);
  mmio_write8(CM4_NVIC_IPR(SIWX917_IRQ_UULP_GPIO), encoded);
  cm4_nvic_enable(SIWX917_IRQ_UULP_GPIO);
  VUNO_LOG_I("VunoHalResources", "Init OK");
}

}  // extern "C"
