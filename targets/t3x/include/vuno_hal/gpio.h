// GPIO pins of the three domains: configuration, levels and edge
// interrupts with callbacks.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  GpioTypeHp = 0,    // high-power SoC pins
  GpioTypeUlp = 1,   // ultra-low-power pins
  GpioTypeUulp = 2,  // the four always-on pins 0..3
} GpioType;

typedef struct {
  GpioType type;
  uint8_t pin;
} GpioPin;

typedef enum {
  GpioModeInput = 0,
  GpioModeOutputPushPull = 1,
  GpioModeOutputOpenDrain = 2,
} GpioMode;

typedef enum {
  GpioPullNo = 0,
  GpioPullUp = 1,
  GpioPullDown = 2,
} GpioPull;

typedef enum {
  GpioSpeedLow = 0,
  GpioSpeedHigh = 1,
} GpioSpeed;

typedef enum {
  GpioConditionRise = 0,
  GpioConditionFall = 1,
  GpioConditionRiseFall = 2,
} GpioCondition;

typedef enum {
  GpioAltFn0 = 0,
  GpioAltFn2USART0_TX = 2,
  GpioAltFn2USART0 = 2,
  GpioAltFn3QEI_PHA = 3,
  GpioAltFn3QEI_PHB = 3,
  GpioAltFn3 = 3,
  GpioAltFn6SOCPERH_ON_ULP_GPIO_9 = 6,
  GpioAltFn6SOCPERH_ON_ULP_GPIO_10 = 6,
  GpioAltFn6UART1_RX = 6,
  GpioAltFn6 = 6,
  GpioAltFn9UART1_TX = 9,
  GpioAltFn9 = 9,
  GpioAltFn10PWM_0H = 10,
  GpioAltFn10 = 10,
  GpioAltFnMax = 16,
} GpioAltFn;

// Called in interrupt context (priority 5); must only signal.
typedef void (*GpioExtiCallback)(void *context);

// Configures a pin. UULP pins accept only GpioPullNo. A null pin, another
// type or another pull on a UULP pin is fatal. Thread-safe and
// interrupt-safe (critical section).
void vuno_hal_gpio_init_ex(const GpioPin *pin, GpioMode mode, GpioPull pull, GpioSpeed speed, GpioAltFn alt_fn);
// Alternate function 0.
void vuno_hal_gpio_init(const GpioPin *pin, GpioMode mode, GpioPull pull, GpioSpeed speed);
// No pull, low speed.
void vuno_hal_gpio_init_simple(const GpioPin *pin, GpioMode mode);

// Brings the ULP function `function` (3 bits) of a ULP pin onto its HP pad.
// Only ULP pins (fatal otherwise). Thread-safe and interrupt-safe.
void vuno_hal_gpio_enable_ulp_on_hp(const GpioPin *pin, uint8_t function);

// The pin's input level. Null or another type is fatal. Thread-safe and
// interrupt-safe.
bool vuno_hal_gpio_read(const GpioPin *pin);

// Attaches an edge interrupt. HP and ULP pins take the first free of their
// domain's 8 slots ("Maximum HP/ULP interrupt count exceeded" when none is
// left); UULP pins (0..3) use their own slot. Slots are never released.
// Null pin or callback, a bad type, condition or UULP number is fatal.
// Thread-safe and interrupt-safe (critical section).
void vuno_hal_gpio_add_int_callback(const GpioPin *pin, GpioCondition condition, GpioExtiCallback callback,
                                    void *context);

#ifdef __cplusplus
}
#endif
