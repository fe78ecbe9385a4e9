// The clock tree: the M4 SoC clock and its source, the two PLLs and the
// peripheral clock selections (their register values live here; the M4
// clock block and the ULP configuration block are register fronts over it).
// The vendor clock calls change the source and the PLLs.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vchip::siwx917 {

class ClockTree {
 public:
  enum class SocSource { UlpRef, SocPll };

  // M4 SoC clock (the core clock): the source divided by the SoC divider.
  uint32_t soc_clock_hz() const;
  SocSource soc_source() const { return soc_source_; }
  // Switches the SoC clock; the caller checks that the source runs.
  void set_soc_source(SocSource source, uint32_t divider);

  // PLL output in Hz; 0 while the PLL is not locked.
  uint32_t soc_pll_hz() const { return soc_pll_hz_; }
  uint32_t intf_pll_hz() const { return intf_pll_hz_; }
  void lock_soc_pll(uint32_t hz);
  void lock_intf_pll(uint32_t hz);

  // Frequency of a selection value (SIWX917_CLK_SEL_*), 0 when it does not run.
  uint32_t source_hz(uint32_t sel) const;

  // Register values of the selections.
  uint32_t usart_cfg() const { return usart_cfg_; }
  void write_usart_cfg(uint32_t value);
  uint32_t qspi_cfg() const { return qspi_cfg_; }
  void write_qspi_cfg(uint32_t value);
  uint32_t ulpss_cfg() const { return ulpss_cfg_; }
  void write_ulpss_cfg(uint32_t value);
  uint32_t ulp_uart_cfg() const { return ulp_uart_cfg_; }
  void write_ulp_uart_cfg(uint32_t value);
  // The clock status register (PLL locks and switched bits).
  uint32_t status() const;

  // Reference clocks of the three UARTs (0 usart0, 1 uart1, 2 ULP UART) in Hz;
  // 0 while the selection has not switched or its source does not run.
  uint32_t uart_clock_hz(unsigned port) const;

  // Called after every change of a frequency or a selection.
  void add_listener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

 private:
  void changed();
  // A selection has switched once its source runs.
  bool usart_switched(unsigned port) const;
  SocSource soc_source_ = SocSource::UlpRef;
  uint32_t soc_div_ = 1;
  uint32_t soc_pll_hz_ = 0;
  uint32_t intf_pll_hz_ = 0;
  uint32_t usart_cfg_ = 0;
  uint32_t qspi_cfg_ = 0;
  uint32_t ulpss_cfg_ = 0;
  uint32_t ulp_uart_cfg_ = 0;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace vchip::siwx917
