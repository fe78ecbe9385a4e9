/*
 * Connects a small group of pins to registers and one interrupt line. Pad writes become PinBank
 * configurations; in the other direction, the bank reports edges to on_edge(), which filters them
 * through edge_ and enable_, latches them in status_ and raises the interrupt.
 */
#include "vchip_siwx917/uulp_gpio.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
constexpr uint32_t off(uint32_t reg) { return reg - SIWX917_UULP_BASE; }
constexpr uint32_t kPadFirst = off(SIWX917_UULP_PAD_REG(0));
constexpr uint32_t kPadLast = off(SIWX917_UULP_PAD_REG(3));
}  // namespace

UulpGpio::UulpGpio(CoreLink &core, PinBank &pins) : core_(core), pins_(pins) {
  // The listener captures this, so the object must stay at its address while pins_ can still
  // report edges.
  pins_.set_edge_listener([this](unsigned pin, bool rising) { on_edge(pin, rising); });
}

uint32_t UulpGpio::read32(uint32_t offset) {
  if (offset >= kPadFirst && offset <= kPadLast) return pad_[(offset - kPadFirst) / 4];
  switch (offset) {
    case off(SIWX917_UULP_IN_REG): {
      uint32_t in = 0;
      for (unsigned pin = 0; pin < SIWX917_UULP_PINS; ++pin) in |= (pins_.input(pin) ? 1u : 0u) << pin;
      return in;
    }
    case off(SIWX917_UULP_EDGE_REG): return edge_;
    case off(SIWX917_UULP_INTR_EN_REG): return enable_;
    case off(SIWX917_UULP_INTR_STATUS_REG): return status_;
    default: return 0;
  }
}

void UulpGpio::write32(uint32_t offset, uint32_t value) {
  if (offset >= kPadFirst && offset <= kPadLast) {
    unsigned pin = (offset - kPadFirst) / 4;
    pad_[pin] = value;
    // Starts from a default Config, so nothing from the pin's previous setup carries over.
    PinBank::Config c;
    c.function = value & SIWX917_UULP_PAD_MODE_Msk;
    c.receiver = value & SIWX917_UULP_PAD_REN;
    c.output = value & SIWX917_UULP_PAD_OUT_EN;
    c.open_drain = value & SIWX917_UULP_PAD_OPEN_DRAIN;
    c.out_level = value & SIWX917_UULP_PAD_OUT;
    pins_.configure(pin, c);
    return;
  }
  switch (offset) {
    case off(SIWX917_UULP_EDGE_REG): edge_ = value; break;
    case off(SIWX917_UULP_INTR_EN_REG): enable_ = value; break;
    // Writing 1 clears a bit: status 0b11 written with 0b01 leaves 0b10.
    case off(SIWX917_UULP_INTR_STATUS_REG): status_ &= ~value; break;
    default: break;
  }
}

void UulpGpio::on_edge(unsigned pin, bool rising) {
  uint32_t select = rising ? SIWX917_UULP_EDGE_RISE(pin) : SIWX917_UULP_EDGE_FALL(pin);
  uint32_t bit = SIWX917_UULP_INTR_BIT(pin);
  // An edge that is not selected or not enabled is dropped, so enabling the pin later does not
  // bring it back.
  if (!(edge_ & select) || !(enable_ & bit)) return;
  status_ |= bit;
  core_.raise_irq(SIWX917_IRQ_UULP_GPIO);
}

}  // namespace vchip::siwx917
