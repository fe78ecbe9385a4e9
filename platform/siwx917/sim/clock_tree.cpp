/*
 * Computes peripheral clock rates from the stored sources, dividers and selection registers. Each
 * setter stores its value and then runs the listeners through changed(); rates and status bits are
 * worked out afresh on each query, so they cannot go stale. A rate of 0 Hz means "not running"
 * throughout, and the switched bits and UART clocks are derived from it.
 */
#include "vchip_siwx917/clock_tree.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {

// Dividers of the selection registers: 0 = undivided, n = divide by 2n.
uint32_t divide(uint32_t hz, uint32_t field) { return field == 0 ? hz : hz / (2u * field); }

}  // namespace

// With the SoC PLL at 180 MHz and a divider of 2 this gives 90 MHz; with that PLL selected but
// unlocked it gives 0. soc_div_ is never 0, as set_soc_source() turns 0 into 1.
uint32_t ClockTree::soc_clock_hz() const {
  uint32_t source = soc_source_ == SocSource::SocPll ? soc_pll_hz_ : SIWX917_ULP_REF_CLK_HZ;
  return source / soc_div_;
}

void ClockTree::set_soc_source(SocSource source, uint32_t divider) {
  soc_source_ = source;
  soc_div_ = divider == 0 ? 1 : divider;
  changed();
}

// Passing 0 marks the PLL as unlocked. Listeners run even if the frequency stays the same.
void ClockTree::lock_soc_pll(uint32_t hz) {
  soc_pll_hz_ = hz;
  changed();
}

void ClockTree::lock_intf_pll(uint32_t hz) {
  intf_pll_hz_ = hz;
  changed();
}

// An unknown selection counts as a stopped source. The SoC selection can also yield 0, when the
// SoC clock runs from an unlocked PLL.
uint32_t ClockTree::source_hz(uint32_t sel) const {
  switch (sel) {
    case SIWX917_CLK_SEL_ULP_REF: return SIWX917_ULP_REF_CLK_HZ;
    case SIWX917_CLK_SEL_SOC: return soc_clock_hz();
    case SIWX917_CLK_SEL_SOC_PLL: return soc_pll_hz_;
    case SIWX917_CLK_SEL_INTF_PLL: return intf_pll_hz_;
    default: return 0;
  }
}

void ClockTree::write_usart_cfg(uint32_t value) {
  usart_cfg_ = value;
  changed();
}

void ClockTree::write_qspi_cfg(uint32_t value) {
  qspi_cfg_ = value;
  changed();
}

bool ClockTree::usart_switched(unsigned port) const {
  uint32_t sel = port == 0 ? (usart_cfg_ & SIWX917_M4CLK_USART1_SEL_Msk) >> SIWX917_M4CLK_USART1_SEL_Pos
                           : (usart_cfg_ & SIWX917_M4CLK_USART2_SEL_Msk) >> SIWX917_M4CLK_USART2_SEL_Pos;
  return source_hz(sel) != 0;
}

void ClockTree::write_ulpss_cfg(uint32_t value) {
  ulpss_cfg_ = value;
  changed();
}

void ClockTree::write_ulp_uart_cfg(uint32_t value) {
  ulp_uart_cfg_ = value;
  changed();
}

// Built from live state, so a lock or switched bit drops as soon as its source stops.
uint32_t ClockTree::status() const {
  uint32_t s = 0;
  if (soc_pll_hz_) s |= SIWX917_M4CLK_STATUS_SOC_PLL_LOCK;
  if (intf_pll_hz_) s |= SIWX917_M4CLK_STATUS_INTF_PLL_LOCK;
  if (source_hz((qspi_cfg_ & SIWX917_M4CLK_QSPI_SEL_Msk) >> SIWX917_M4CLK_QSPI_SEL_Pos))
    s |= SIWX917_M4CLK_STATUS_QSPI_SWITCHED;
  if (usart_switched(0)) s |= SIWX917_M4CLK_STATUS_USART1_SWITCHED;
  if (usart_switched(1)) s |= SIWX917_M4CLK_STATUS_USART2_SWITCHED;
  return s;
}

uint32_t ClockTree::uart_clock_hz(unsigned port) const {
  switch (port) {
    case 0:
      if (!usart_switched(0)) return 0;
      // With a 160 MHz source and a divider field of 2, the result is 160 / 4 = 40 MHz.
      return divide(source_hz((usart_cfg_ & SIWX917_M4CLK_USART1_SEL_Msk) >> SIWX917_M4CLK_USART1_SEL_Pos),
                    (usart_cfg_ & SIWX917_M4CLK_USART1_DIV_Msk) >> SIWX917_M4CLK_USART1_DIV_Pos);
    case 1:
      if (!usart_switched(1)) return 0;
      return divide(source_hz((usart_cfg_ & SIWX917_M4CLK_USART2_SEL_Msk) >> SIWX917_M4CLK_USART2_SEL_Pos),
                    (usart_cfg_ & SIWX917_M4CLK_USART2_DIV_Msk) >> SIWX917_M4CLK_USART2_DIV_Pos);
    // The selection comes from the ULP UART register but the divider from the ULPSS one, and it
    // applies only to the SoC clock; the ULP reference is passed on undivided.
    case 2: {
      uint32_t sel = (ulp_uart_cfg_ & SIWX917_ULPCFG_UART_CLK_SEL_Msk) >> SIWX917_ULPCFG_UART_CLK_SEL_Pos;
      if (sel == SIWX917_ULPCFG_UART_CLK_SEL_ULP_REF) return SIWX917_ULP_REF_CLK_HZ;
      if (sel == SIWX917_ULPCFG_UART_CLK_SEL_SOC)
        return divide(soc_clock_hz(), (ulpss_cfg_ & SIWX917_M4CLK_ULPSS_DIV_Msk) >> SIWX917_M4CLK_ULPSS_DIV_Pos);
      return 0;
    }
    default: return 0;
  }
}

void ClockTree::changed() {
  for (auto &listener : listeners_) listener();
}

}  // namespace vchip::siwx917
