// The knob decoder on the quadrature encoder interface.
#include "vuno_hal/qei.h"

#include "mmio.h"
#include "siwx917_regs.h"
#include "vuno/check.h"
#include "vuno_hal/bus.h"
#include "vuno_hal/gpio.h"
#include "vuno_hal/interrupt.h"
#include "vuno_hal/resources.h"

namespace {

// Turns encoder movement into signed steps for one registered callback. The interrupt handler runs
// a small state machine kept in vuno_hal_qei: a begin event leaves idle, position changes report
// steps, and a stop event returns to idle with the position at zero. Which interrupts are unmasked
// follows the state, so begin is enabled while idle and change and stop while turning.
constexpr uint32_t kBegin = SIWX917_QEI_INT_BEGIN;         // 0x11
constexpr uint32_t kChange = SIWX917_QEI_INT_POS_CHANGE;   // 0x20
constexpr uint32_t kStop = SIWX917_QEI_INT_STOP;           // 0x08
// Equals kChange | kStop (0x20 | 0x08), so one write switches both.
constexpr uint32_t kRotation = SIWX917_QEI_INT_ROTATION;   // 0x28
constexpr uint32_t kMotion = SIWX917_QEI_CTRL_MOTION;      // 0x800

uint32_t reg(uint32_t offset) { return SIWX917_QEI_BASE + offset; }
uint32_t status() { return mmio_read32(reg(SIWX917_QEI_INT_STATUS_OFF)); }
void ack(uint32_t bits) { mmio_write32(reg(SIWX917_QEI_INT_ACK_OFF), bits); }
void mask(uint32_t bits) { mmio_write32(reg(SIWX917_QEI_INT_MASK_OFF), bits); }
void unmask(uint32_t bits) { mmio_write32(reg(SIWX917_QEI_INT_UNMASK_OFF), bits); }

// Reports the movement since the last call; the caller must set the state first, as idle only
// resets the reference.
void process_position() {
  const uint32_t position = mmio_read32(reg(SIWX917_QEI_POSITION_OFF)) & 0xFFFFu;
  if (vuno_hal_qei.state == HalQeiStateIDLE) {
    vuno_hal_qei.pos = 0;
    return;
  }
  // The 16-bit cast makes the difference survive a counter wrap: from 65534 to 2 is +4, and from 2
  // to 65534 is -4.
  const int16_t delta = static_cast<int16_t>(static_cast<uint16_t>(position - vuno_hal_qei.pos));
  if (delta != 0 && vuno_hal_qei.delta_pos_callback != nullptr) {
    vuno_hal_qei.delta_pos_callback(delta, vuno_hal_qei.context);
  }
  vuno_hal_qei.pos = position;
}

void qei_isr(void *) {
  if ((status() & kBegin) != 0) {
    if (vuno_hal_qei.state == HalQeiStateIDLE) {
      vuno_hal_qei.state = HalQeiStateStart;
      process_position();
      mask(kBegin);
      unmask(kRotation);
      mmio_write32(reg(SIWX917_QEI_CTRL_SET_OFF), kMotion);
      ack(kRotation);
    }
    ack(kBegin);
  }
  if ((status() & kChange) != 0) {
    vuno_hal_qei.state = HalQeiStateRotation;
    process_position();
    ack(kChange);
  }
  if ((status() & kStop) != 0) {
    // Idle is set before the call, so this one clears pos and reports no steps.
    vuno_hal_qei.state = HalQeiStateIDLE;
    process_position();
    mmio_write32(reg(SIWX917_QEI_CTRL_RESET_OFF), kMotion);
    ack(kRotation);
    mask(kRotation);
    // The hardware count must match the cleared pos, or the next motion would begin with a false
    // jump.
    mmio_write32(reg(SIWX917_QEI_POSITION_OFF), 0);
    mmio_write32(reg(SIWX917_QEI_POSITION_OFF), mmio_read32(reg(SIWX917_QEI_POSITION_OFF)));
    unmask(kBegin);
  }
}

}  // namespace

extern "C" {

VunoHalQei vuno_hal_qei;

void vuno_hal_qei_init(void) {
  vuno_hal_gpio_init_ex(&gpio_encoder_a, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn6SOCPERH_ON_ULP_GPIO_9);
  vuno_hal_gpio_init_ex(&gpio_i_encoder_a, GpioModeInput, GpioPullNo, GpioSpeedHigh, GpioAltFn3QEI_PHA);
  vuno_hal_gpio_init_ex(&gpio_encoder_b, GpioModeInput, GpioPullUp, GpioSpeedHigh, GpioAltFn6SOCPERH_ON_ULP_GPIO_10);
  vuno_hal_gpio_init_ex(&gpio_i_encoder_b, GpioModeInput, GpioPullNo, GpioSpeedHigh, GpioAltFn3QEI_PHB);
  vuno_hal_bus_enable(VunoHalBusQEI_PCLK);
  mmio_modify32(reg(SIWX917_QEI_INIT_OFF), SIWX917_QEI_INIT_MODE_Msk, 1u);
  mmio_write32(reg(SIWX917_QEI_FILTER_OFF), 511);
  mmio_write32(reg(SIWX917_QEI_STOP_TIMEOUT_OFF), 10000);
  mmio_write32(reg(SIWX917_QEI_START_DETECT_OFF), 1);
  mmio_write32(reg(SIWX917_QEI_STOP_DETECT_OFF), 1);
  unmask(kBegin);
  // Change stays masked until the handler has seen a begin.
  mask(kChange);
  vuno_hal_interrupt_set_isr(VunoHalInterruptIdQEI, qei_isr, nullptr);
}

// The callback runs inside the interrupt handler, so it must be short and must not block.
void vuno_hal_qei_set_delta_pos_callback(VunoHalQeiDeltaPosCallback callback, void *context) {
  if (callback == nullptr) vuno_crash("VunoHalQei callback pointer NULL");
  vuno_hal_qei.delta_pos_callback = callback;
  vuno_hal_qei.context = context;
}

}  // extern "C"
