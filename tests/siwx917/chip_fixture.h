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
