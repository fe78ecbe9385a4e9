// GPIO of the HP, ULP and UULP domains.
#include "vuno_hal/gpio.h"

#include "cm4.h"
#include "siwx917_regs.h"
#include "vectors.h"
#include "vuno/check.h"
#include "vuno/kernel.h"

namespace {

struct PinSlot {
  const GpioPin *pin;
  GpioExtiCallback callback;
  void *context;
};

struct UulpSlot {
  GpioExtiCallback callback;
  void *context;
};

struct GpioInterrupts {
  PinSlot hp[SIWX917_EGPIO_SLOTS];
  PinSlot ulp[SIWX917_EGPIO_SLOTS];
  UulpSlot uulp[SIWX917_UULP_PINS];
};

GpioInterrupts gpio_interrupt;

uint32_t block_of(GpioType type) { return type == GpioTypeHp ? SIWX917_EGPIO_BASE : SIWX917_ULP_EGPIO_BASE; }

uint32_t pull_value(GpioPull pull) {
  switch (pull) {
    case GpioPullNo: return SIWX917_PULL_NONE;
    case GpioPullUp: return SIWX917_PULL_UP;
    case GpioPullDown: return SIWX917_PULL_DOWN;
  }
  vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
}

uint32_t mode_bits(GpioMode mode) {
  switch (mode) {
    case GpioModeInput: return 0;
    case GpioModeOutputPushPull: return SIWX917_EGPIO_CFG_OUT_EN;
    case GpioModeOutputOpenDrain: return SIWX917_EGPIO_CFG_OUT_EN | SIWX917_EGPIO_CFG_OPEN_DRAIN;
  }
  vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
}

void init_egpio_pin(const GpioPin *pin, GpioMode mode, GpioPull pull, GpioSpeed speed, GpioAltFn alt_fn) {
  const uint32_t cfg = (static_cast<uint32_t>(alt_fn) & SIWX917_EGPIO_CFG_MODE_Msk) | mode_bits(mode) |
                       (pull_value(pull) << SIWX917_EGPIO_CFG_PULL_Pos) |
                       (speed == GpioSpeedHigh ? SIWX917_EGPIO_CFG_SPEED_HIGH : 0u);
  mmio_write32(block_of(pin->type) + SIWX917_EGPIO_PIN_CFG_OFF(pin->pin), cfg);
  if (pin->type == GpioTypeHp) {
    mmio_write32(SIWX917_HP_PAD_CFG_REG(pin->pin), SIWX917_HP_PAD_REN |
                                                       (pull_value(pull) << SIWX917_HP_PAD_PULL_Pos) |
                                                       (speed == GpioSpeedHigh ? SIWX917_HP_PAD_SPEED_HIGH : 0u));
  } else {
    mmio_set_bits32(SIWX917_ULPCFG_PAD_REN_REG, 1u << pin->pin);
  }
}

void init_uulp_pin(const GpioPin *pin, GpioMode mode, GpioPull pull) {
  vuno_check(pull == GpioPullNo);
  vuno_check(pin->pin < SIWX917_UULP_PINS);
  uint32_t pad = SIWX917_UULP_PAD_REN;  // mode field 0: GPIO
  switch (mode) {
    case GpioModeInput: break;
    case GpioModeOutputPushPull: pad |= SIWX917_UULP_PAD_OUT_EN; break;
    case GpioModeOutputOpenDrain: pad |= SIWX917_UULP_PAD_OUT_EN | SIWX917_UULP_PAD_OPEN_DRAIN; break;
    default: vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
  }
  mmio_write32(SIWX917_UULP_PAD_REG(pin->pin), pad);
}

uint32_t slot_control(const GpioPin *pin, GpioCondition condition) {
  uint32_t ctrl = ((pin->pin & 0xFu) << SIWX917_EGPIO_INTR_PIN_Pos) |
                  (((pin->pin >> 4) & 0x3u) << SIWX917_EGPIO_INTR_GROUP_Pos);
  switch (condition) {
    case GpioConditionRise: return ctrl | SIWX917_EGPIO_INTR_RISE_EN;
    case GpioConditionFall: return ctrl | SIWX917_EGPIO_INTR_FALL_EN;
    case GpioConditionRiseFall: return ctrl | SIWX917_EGPIO_INTR_RISE_EN | SIWX917_EGPIO_INTR_FALL_EN;
  }
  vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
}

void add_slot(PinSlot (&slots)[SIWX917_EGPIO_SLOTS], const GpioPin *pin, GpioCondition condition,
              GpioExtiCallback callback, void *context) {
  unsigned slot = 0;
  while (slot < SIWX917_EGPIO_SLOTS && slots[slot].callback != nullptr) ++slot;
  if (slot == SIWX917_EGPIO_SLOTS) vuno_crash("Maximum HP/ULP interrupt count exceeded");
  const uint32_t ctrl = slot_control(pin, condition);  // unmasked: the mask bit is clear
  slots[slot] = {pin, callback, context};
  mmio_write32(block_of(pin->type) + SIWX917_EGPIO_INTR_CTRL_OFF(slot), ctrl);
}

void run_slot(uint32_t block, const PinSlot &slot, unsigned index) {
  if (slot.callback != nullptr) slot.callback(slot.context);
  mmio_write32(block + SIWX917_EGPIO_INTR_STATUS_OFF(index), SIWX917_EGPIO_INTR_STATUS_CLEAR);
}

void hp_pin_interrupt(unsigned index) { run_slot(SIWX917_EGPIO_BASE, gpio_interrupt.hp[index], index); }

}  // namespace

extern "C" {

void vuno_hal_gpio_init_ex(const GpioPin *pin, GpioMode mode, GpioPull pull, GpioSpeed speed, GpioAltFn alt_fn) {
  vuno_check(pin != nullptr);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  switch (pin->type) {
    case GpioTypeHp:
    case GpioTypeUlp: init_egpio_pin(pin, mode, pull, speed, alt_fn); break;
    case GpioTypeUulp: init_uulp_pin(pin, mode, pull); break;
    default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
  }
  __vuno_critical_exit(critical);
}

void vuno_hal_gpio_init(const GpioPin *pin, GpioMode mode, GpioPull pull, GpioSpeed speed) {
  vuno_hal_gpio_init_ex(pin, mode, pull, speed, GpioAltFn0);
}

void vuno_hal_gpio_init_simple(const GpioPin *pin, GpioMode mode) {
  vuno_hal_gpio_init_ex(pin, mode, GpioPullNo, GpioSpeedLow, GpioAltFn0);
}

void vuno_hal_gpio_enable_ulp_on_hp(const GpioPin *pin, uint8_t function) {
  vuno_check(pin != nullptr && pin->type == GpioTypeUlp);
  mmio_modify32(SIWX917_ULPCFG_ULP_ON_HP_REG(pin->pin), SIWX917_ULPCFG_ULP_ON_HP_Msk, function);
}

bool vuno_hal_gpio_read(const GpioPin *pin) {
  vuno_check(pin != nullptr);
  switch (pin->type) {
    case GpioTypeHp:
    case GpioTypeUlp: return (mmio_read32(block_of(pin->type) + SIWX917_EGPIO_PIN_IN_OFF(pin->pin)) & 1u) != 0;
    case GpioTypeUulp: return (mmio_read32(SIWX917_UULP_IN_REG) & (1u << pin->pin)) != 0;
    default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
  }
}

void vuno_hal_gpio_add_int_callback(const GpioPin *pin, GpioCondition condition, GpioExtiCallback callback,
                                    void *context) {
  vuno_check(pin != nullptr);
  vuno_check(callback != nullptr);
  __VunoCriticalInfo critical = __vuno_critical_enter();
  switch (pin->type) {
    case GpioTypeHp: add_slot(gpio_interrupt.hp, pin, condition, callback, context); break;
    case GpioTypeUlp: add_slot(gpio_interrupt.ulp, pin, condition, callback, context); break;
    case GpioTypeUulp: {
      vuno_check(pin->pin < SIWX917_UULP_PINS);
      uint32_t edges = 0;
      switch (condition) {
        case GpioConditionRise: edges = SIWX917_UULP_EDGE_RISE(pin->pin); break;
        case GpioConditionFall: edges = SIWX917_UULP_EDGE_FALL(pin->pin); break;
        case GpioConditionRiseFall: edges = SIWX917_UULP_EDGE_RISE(pin->pin) | SIWX917_UULP_EDGE_FALL(pin->pin); break;
        default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
      }
      gpio_interrupt.uulp[pin->pin] = {callback, context};
      mmio_set_bits32(SIWX917_UULP_EDGE_REG, edges);
      mmio_set_bits32(SIWX917_UULP_INTR_EN_REG, SIWX917_UULP_INTR_BIT(pin->pin));
      break;
    }
    default: vuno_crash(VUNO_CRASH_MESSAGE_CHECK);
  }
  __vuno_critical_exit(critical);
}

// HP slot n has line 52 + n.
void VUNO_HAL_VECTOR(052)(void) { hp_pin_interrupt(0); }
void VUNO_HAL_VECTOR(053)(void) { hp_pin_interrupt(1); }
void VUNO_HAL_VECTOR(054)(void) { hp_pin_interrupt(2); }
void VUNO_HAL_VECTOR(055)(void) { hp_pin_interrupt(3); }
void VUNO_HAL_VECTOR(056)(void) { hp_pin_interrupt(4); }
void VUNO_HAL_VECTOR(057)(void) { hp_pin_interrupt(5); }
void VUNO_HAL_VECTOR(058)(void) { hp_pin_interrupt(6); }
void VUNO_HAL_VECTOR(059)(void) { hp_pin_interrupt(7); }

// The ULP slots share line 18.
void VUNO_HAL_VECTOR(018)(void) {
  for (unsigned slot = 0; slot < SIWX917_EGPIO_SLOTS; ++slot) {
    if (mmio_read32(SIWX917_ULP_EGPIO_BASE + SIWX917_EGPIO_INTR_STATUS_OFF(slot)) & SIWX917_EGPIO_INTR_STATUS_PENDING) {
      run_slot(SIWX917_ULP_EGPIO_BASE, gpio_interrupt.ulp[slot], slot);
    }
  }
}

// The UULP pins share line 21.
void VUNO_HAL_VECTOR(021)(void) {
  for (unsigned pin = 0; pin < SIWX917_UULP_PINS; ++pin) {
    const uint32_t bit = SIWX917_UULP_INTR_BIT(pin);
    if (mmio_read32(SIWX917_UULP_INTR_STATUS_REG) & bit) {
      if (gpio_interrupt.uulp[pin].callback != nullptr) gpio_interrupt.uulp[pin].callback(gpio_interrupt.uulp[pin].context);
      mmio_write32(SIWX917_UULP_INTR_STATUS_REG, bit);
    }
  }
}

// Group interrupts are never enabled.
void VUNO_HAL_VECTOR(050)(void) { vuno_crash("Not implemented"); }
void VUNO_HAL_VECTOR(051)(void) { vuno_crash("Not implemented"); }
void VUNO_HAL_VECTOR(019)(void) { vuno_crash("Not implemented"); }

}  // extern "C"
