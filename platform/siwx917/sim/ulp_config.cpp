/*
 * Decodes register accesses for ULP routing, clocks and pad receivers. Routes and the receiver
 * mask are kept here, while clock gates and the UART clock setting are passed on to gates_ and
 * clocks_.
 */
#include "vchip_siwx917/ulp_config.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
constexpr uint32_t off(uint32_t reg) { return reg - SIWX917_ULPCFG_BASE; }
constexpr uint32_t kUlpOnHpFirst = off(SIWX917_ULPCFG_ULP_ON_HP_REG(0));
constexpr uint32_t kUlpOnHpLast = off(SIWX917_ULPCFG_ULP_ON_HP_REG(15));
}  // namespace

uint32_t UlpConfig::read32(uint32_t offset) {
  if (offset >= kUlpOnHpFirst && offset <= kUlpOnHpLast) return ulp_on_hp_[(offset - kUlpOnHpFirst) / 4];
  switch (offset) {
    case off(SIWX917_ULPCFG_CLK_EN_REG): return gates_.value(3);
    case off(SIWX917_ULPCFG_UART_CLK_REG): return clocks_.ulp_uart_cfg();
    case off(SIWX917_ULPCFG_PAD_REN_REG): return pad_ren_;
    default: return 0;
  }
}

void UlpConfig::write32(uint32_t offset, uint32_t value) {
  if (offset >= kUlpOnHpFirst && offset <= kUlpOnHpLast) {
    // Registers lie four bytes apart, so offset kUlpOnHpFirst + 8 is entry 2. The entry is stored
    // before the listener runs, so a listener that reads routes back sees the new one.
    ulp_on_hp_[(offset - kUlpOnHpFirst) / 4] = value & SIWX917_ULPCFG_ULP_ON_HP_Msk;
    if (route_listener_) route_listener_();
    return;
  }
  switch (offset) {
    case off(SIWX917_ULPCFG_CLK_EN_REG): gates_.write(3, value); break;
    case off(SIWX917_ULPCFG_UART_CLK_REG): clocks_.write_ulp_uart_cfg(value); break;
    case off(SIWX917_ULPCFG_PAD_REN_REG):
      pad_ren_ = value;
      for (unsigned pin = 0; pin < ulp_pins_.size(); ++pin) {
        // Copies the pin's current configuration and changes just the receiver, keeping its other
        // settings.
        PinBank::Config c = ulp_pins_.config(pin);
        c.receiver = (value >> pin) & 1u;
        ulp_pins_.configure(pin, c);
      }
      break;
    default: break;
  }
}

}  // namespace vchip::siwx917
