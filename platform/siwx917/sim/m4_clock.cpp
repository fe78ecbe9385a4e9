/*
 * Translates accesses to the M4 clock window into calls on the gates and the clock tree; the
 * handlers store no register value themselves. Each of the three gate words has a set and a clear
 * address: a write hands its value over as a mask of bits to set or clear, so firmware can switch
 * one gate without a read-modify-write, and a read of either address gives the same word.
 * Configuration writes pass the whole value to the clock tree.
 */
#include "vchip_siwx917/m4_clock.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
// The register constants are absolute addresses while the handlers get offsets into the window;
// being constexpr, the result can serve as a case label.
constexpr uint32_t off(uint32_t reg) { return reg - SIWX917_M4CLK_BASE; }
}  // namespace

uint32_t M4Clock::read32(uint32_t offset) {
  switch (offset) {
    case off(SIWX917_M4CLK_GATE_SET1_REG):
    case off(SIWX917_M4CLK_GATE_CLR1_REG): return gates_.value(0);
    case off(SIWX917_M4CLK_GATE_SET2_REG):
    case off(SIWX917_M4CLK_GATE_CLR2_REG): return gates_.value(1);
    case off(SIWX917_M4CLK_GATE_SET3_REG):
    case off(SIWX917_M4CLK_GATE_CLR3_REG): return gates_.value(2);
    case off(SIWX917_M4CLK_QSPI_CFG_REG): return clocks_.qspi_cfg();
    case off(SIWX917_M4CLK_USART_CFG_REG): return clocks_.usart_cfg();
    case off(SIWX917_M4CLK_ULPSS_CFG_REG): return clocks_.ulpss_cfg();
    case off(SIWX917_M4CLK_STATUS_REG): return clocks_.status();
    default: return 0;
  }
}

void M4Clock::write32(uint32_t offset, uint32_t value) {
  switch (offset) {
    case off(SIWX917_M4CLK_GATE_SET1_REG): gates_.set_bits(0, value); break;
    case off(SIWX917_M4CLK_GATE_CLR1_REG): gates_.clear_bits(0, value); break;
    case off(SIWX917_M4CLK_GATE_SET2_REG): gates_.set_bits(1, value); break;
    case off(SIWX917_M4CLK_GATE_CLR2_REG): gates_.clear_bits(1, value); break;
    case off(SIWX917_M4CLK_GATE_SET3_REG): gates_.set_bits(2, value); break;
    case off(SIWX917_M4CLK_GATE_CLR3_REG): gates_.clear_bits(2, value); break;
    case off(SIWX917_M4CLK_QSPI_CFG_REG): clocks_.write_qspi_cfg(value); break;
    case off(SIWX917_M4CLK_USART_CFG_REG): clocks_.write_usart_cfg(value); break;
    case off(SIWX917_M4CLK_ULPSS_CFG_REG): clocks_.write_ulpss_cfg(value); break;
    default: break;  // the status register is read only
  }
}

}  // namespace vchip::siwx917
