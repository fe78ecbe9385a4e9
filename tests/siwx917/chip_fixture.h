// A chip on a fresh bus with a hand-driven clock, and register helpers that
// go through the register seam as firmware does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "mmio.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vchip_bus.h"
#include "vchip_siwx917/chip.h"
#include "vchip_siwx917/manual_core.h"

namespace vchip::siwx917 {

struct ChipBus {
  ChipBus() { vchip::bus_reset(); }
};

class ChipTest : public ::testing::Test {
 protected:
  explicit ChipTest(uint64_t seed = 1) : chip(core, seed) {}

  static uint32_t rd(uint32_t address) { return mmio_read32(address); }
  static void wr(uint32_t address, uint32_t value) { mmio_write32(address, value); }

  // Turns a gate on through its register, as the hardware layer does.
  static void gate_on(unsigned id) {
    uint32_t mask = siwx917_bus_gate_mask(id);
    switch (Gates::register_of(id)) {
      case 0: wr(SIWX917_M4CLK_GATE_SET1_REG, mask); break;
      case 1: wr(SIWX917_M4CLK_GATE_SET2_REG, mask); break;
      case 2: wr(SIWX917_M4CLK_GATE_SET3_REG, mask); break;
      default: mmio_set_bits32(SIWX917_ULPCFG_CLK_EN_REG, mask); break;
    }
  }

  // Sets a pin's function as the hardware layer does: the pin's GPIO
  // register, and the pad's receiver and pull (HP) or the ULP pad receiver.
  static void pin_function(bool hp, unsigned pin, uint32_t function, bool output, uint32_t pull) {
    gate_on(hp ? SIWX917_BUS_EGPIO_CLK : SIWX917_BUS_ULP_EGPIO_CLK);
    const uint32_t block = hp ? SIWX917_EGPIO_BASE : SIWX917_ULP_EGPIO_BASE;
    wr(block + SIWX917_EGPIO_PIN_CFG_OFF(pin),
       function | (output ? SIWX917_EGPIO_CFG_OUT_EN : 0u) | (pull << SIWX917_EGPIO_CFG_PULL_Pos));
    if (hp) {
      wr(SIWX917_HP_PAD_CFG_REG(pin), SIWX917_HP_PAD_REN | (pull << SIWX917_HP_PAD_PULL_Pos));
    } else {
      mmio_set_bits32(SIWX917_ULPCFG_PAD_REN_REG, 1u << pin);
    }
  }

  // USART0's four pins in the port's function, as opening it with RTS/CTS
  // flow control sets them.
  static void route_usart0() {
    pin_function(true, 55, SIWX917_GPIO_FN_USART0, false, SIWX917_PULL_UP);
    pin_function(true, 54, SIWX917_GPIO_FN_USART0, true, SIWX917_PULL_NONE);
    pin_function(true, 56, SIWX917_GPIO_FN_USART0, false, SIWX917_PULL_UP);
    pin_function(true, 53, SIWX917_GPIO_FN_USART0, true, SIWX917_PULL_NONE);
  }

  // USART0 with its pins at 11250000 baud, 8N1, its FIFOs in DMA mode, and
  // the DMA controller's clock, on the hardware layer's 180 MHz clocks.
  static void usart0_for_dma() {
    clock_180mhz();
    route_usart0();
    for (unsigned id : {SIWX917_BUS_UDMA_HCLK, SIWX917_BUS_USART1_PCLK, SIWX917_BUS_USART1_SCLK}) gate_on(id);
    mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk, SIWX917_CLK_SEL_SOC);
    constexpr uint32_t kUart = SIWX917_USART0_BASE;
    wr(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_DLAB);
    wr(kUart + SIWX917_UART_DLL_OFF, 1);
    wr(kUart + SIWX917_UART_LCR_OFF, SIWX917_UART_LCR_8N1);
    wr(kUart + SIWX917_UART_FCR_OFF, SIWX917_UART_FCR_FIFOE | SIWX917_UART_FCR_DMAM);
  }

  // The knob's phase pins onto the QEI, as the knob decoder sets them.
  static void route_knob() {
    pin_function(false, 9, SIWX917_GPIO_FN_SOC_ON_ULP, false, SIWX917_PULL_UP);
    pin_function(true, 73, SIWX917_GPIO_FN_QEI, false, SIWX917_PULL_NONE);
    pin_function(false, 10, SIWX917_GPIO_FN_SOC_ON_ULP, false, SIWX917_PULL_UP);
    pin_function(true, 74, SIWX917_GPIO_FN_QEI, false, SIWX917_PULL_NONE);
  }

  // The clock set-up of the hardware layer: SoC PLL at 180 MHz, the M4 SoC
  // clock on it.
  static void clock_180mhz() {
    wr(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
    wr(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
    wr(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);
    ASSERT_EQ(RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000), RSI_OK);
    ASSERT_EQ(clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0), RSI_OK);
  }

  ChipBus bus;
  ManualCore core;
  Chip chip;
};

}  // namespace vchip::siwx917
