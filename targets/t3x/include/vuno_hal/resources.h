// The board's named pins and its table of input pins (buttons, switch).
#pragma once

#include <stdint.h>

#include "vuno_hal/gpio.h"

#ifdef __cplusplus
extern "C" {
#endif

extern const GpioPin gpio_sw_ok;
extern const GpioPin gpio_sw_back;
extern const GpioPin gpio_sw_start_pause;
extern const GpioPin gpio_sw_yaro;
extern const GpioPin gpio_sw_status;
extern const GpioPin gpio_sw_off;
extern const GpioPin gpio_sw_apps;
extern const GpioPin gpio_sw_settings;
extern const GpioPin gpio_encoder_a;
extern const GpioPin gpio_encoder_b;
extern const GpioPin gpio_i_encoder_a;
extern const GpioPin gpio_i_encoder_b;
extern const GpioPin gpio_pwm_red;
extern const GpioPin gpio_pwm_green;
extern const GpioPin gpio_pwm_blue;
extern const GpioPin gpio_usart0_tx;
extern const GpioPin gpio_usart0_rx;
extern const GpioPin gpio_usart0_rts;
extern const GpioPin gpio_usart0_cts;
extern const GpioPin gpio_uart1_tx;
extern const GpioPin gpio_uart1_rx;
extern const GpioPin gpio_i_uart1_tx;
extern const GpioPin gpio_i_uart1_rx;
extern const GpioPin gpio_ulp_uart_tx;
extern const GpioPin gpio_ulp_uart_rx;
extern const GpioPin gpio_ulp_2;
extern const GpioPin gpio_ulp_i_3;

// The input devices, buttons and switch positions as the input service
// reports them (one byte each in its events).
typedef enum {
  InputDeviceButton = 0,
  InputDeviceSwitch = 1,
  InputDeviceEncoder = 2,  // the knob; it has no row in the pin table
  InputDeviceMAX = 3,
} InputDevice;

typedef enum {
  InputButtonOk = 0,
  InputButtonBack = 1,
  InputButtonStart = 2,
  InputButtonMAX = 3,
} InputButton;

typedef enum {
  InputSwitchPositionYaro = 0,
  InputSwitchPositionStatus = 1,
  InputSwitchPositionOff = 2,
  InputSwitchPositionApps = 3,
  InputSwitchPositionSettings = 4,
  InputSwitchPositionMAX = 5,
} InputSwitchPosition;

// One input pin; all are active low (pressed or selected reads 0).
typedef struct {
  const GpioPin *gpio;
  const char *name;
  GpioCondition cond;
  InputDevice device;
  union {
    uint8_t button;  // InputButton
    uint8_t pos;     // InputSwitchPosition
  };
} InputPin;

// Constant tables: thread-safe and interrupt-safe to read.
extern const InputPin input_pins[];
extern const uint8_t input_pins_count;  // 8

// GPIO clocks on, pad selection, every input pin an input (UULP pins without
// pull, others pull-up, low speed). Early initialisation. Not thread-safe.
void vuno_hal_resources_init_early(void);

// Pin interrupt lines (HP 52..59, ULP 18, UULP 21) at priority 5 and enabled;
// logs "Init OK" under "VunoHalResources". Called once on "Init". Not
// thread-safe, not interrupt-safe.
void vuno_hal_resources_init(void);

#ifdef __cplusplus
}
#endif
