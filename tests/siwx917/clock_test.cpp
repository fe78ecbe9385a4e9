// Bus gates, clock selections with their ready bits, and the vendor clock
// calls.
#include <tuple>

#include "chip_fixture.h"
#include "siwx917_vendor_clock.h"

namespace vchip::siwx917 {
namespace {

// Each test gets a reset bus and a new chip from ChipTest, so a gate turned on in one test is off
// again in the next.
class GatesTest : public ChipTest {};

// Looks at the reset state from both sides, through the registers as firmware reads them and
// through the model's own view of each id.
TEST_F(GatesTest, AllGatesAreOffAtReset) {
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_SET1_REG), 0u);
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_SET2_REG), 0u);
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_SET3_REG), 0u);
  EXPECT_EQ(rd(SIWX917_ULPCFG_CLK_EN_REG), 0u);
  for (unsigned id = 0; id < SIWX917_BUS_GATE_COUNT; ++id) {
    EXPECT_FALSE(chip.gates().on(id)) << id;
  }
}

// Zero bits in a written value leave their gates alone: 0x5 and then 0x2 add up to 0x7, and
// clearing 0x4 leaves 0x3. The last check shows that the neighbouring pair is untouched.
TEST_F(GatesTest, SetAndClearRegistersOfAPairChangeOnlyTheirBits) {
  wr(SIWX917_M4CLK_GATE_SET2_REG, 0x5u);
  wr(SIWX917_M4CLK_GATE_SET2_REG, 0x2u);
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_SET2_REG), 0x7u);
  wr(SIWX917_M4CLK_GATE_CLR2_REG, 0x4u);
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_CLR2_REG), 0x3u);  // both registers read the state
  EXPECT_EQ(rd(SIWX917_M4CLK_GATE_SET1_REG), 0u);
}

// (gate id, register written, bit).
class GateBitTest : public ChipTest, public ::testing::WithParamInterface<std::tuple<unsigned, uint32_t, unsigned>> {};

TEST_P(GateBitTest, EachIdControlsItsBit) {
  auto [id, set_reg, bit] = GetParam();
  // The ULP register is changed by read-modify-write, while a SET register takes the bare mask and
  // keeps the bits already on.
  if (set_reg == SIWX917_ULPCFG_CLK_EN_REG)
    mmio_set_bits32(set_reg, 1u << bit);
  else
    wr(set_reg, 1u << bit);
  EXPECT_TRUE(chip.gates().on(id));
  // No other id may follow the written bit, which catches two ids that share a gate.
  for (unsigned other = 0; other < SIWX917_BUS_GATE_COUNT; ++other) {
    if (other != id) {
      EXPECT_FALSE(chip.gates().on(other)) << other;
    }
  }
  // ChipTest::gate_on() relies on this helper for its mask, so the helper has to agree with the
  // table as well.
  EXPECT_EQ(siwx917_bus_gate_mask(id), 1u << bit);
}

// The rows cover all four gate registers. The bit is a position within its register and not the
// id: 55 is bit 26 of SET2, 78 is bit 22 of SET3 and 106 is bit 27 of the ULP register.
INSTANTIATE_TEST_SUITE_P(
    Ids, GateBitTest,
    ::testing::Values(std::make_tuple(SIWX917_BUS_USART1_PCLK, SIWX917_M4CLK_GATE_SET1_REG, 0u),
                      std::make_tuple(SIWX917_BUS_HWRNG_PCLK, SIWX917_M4CLK_GATE_SET1_REG, 19u),
                      std::make_tuple(28u, SIWX917_M4CLK_GATE_SET1_REG, 28u),
                      std::make_tuple(SIWX917_BUS_QSPI_CLK, SIWX917_M4CLK_GATE_SET2_REG, 0u),
                      std::make_tuple(SIWX917_BUS_UDMA_HCLK, SIWX917_M4CLK_GATE_SET2_REG, 3u),
                      std::make_tuple(SIWX917_BUS_QEI_PCLK, SIWX917_M4CLK_GATE_SET2_REG, 13u),
                      std::make_tuple(SIWX917_BUS_MCPWM_PCLK, SIWX917_M4CLK_GATE_SET2_REG, 14u),
                      std::make_tuple(55u, SIWX917_M4CLK_GATE_SET2_REG, 26u),
                      std::make_tuple(SIWX917_BUS_ULPSS_CLK, SIWX917_M4CLK_GATE_SET3_REG, 0u),
                      std::make_tuple(78u, SIWX917_M4CLK_GATE_SET3_REG, 22u),
                      std::make_tuple(SIWX917_BUS_ULP_PCLK_UART, SIWX917_ULPCFG_CLK_EN_REG, 0u),
                      std::make_tuple(106u, SIWX917_ULPCFG_CLK_EN_REG, 27u)));

class ClockSelectTest : public ChipTest {};

TEST_F(ClockSelectTest, UsartSwitchedBitsFollowTheirSelection) {
  const uint32_t both = SIWX917_M4CLK_STATUS_USART1_SWITCHED | SIWX917_M4CLK_STATUS_USART2_SWITCHED;
  EXPECT_EQ(rd(SIWX917_M4CLK_STATUS_REG) & both, both);  // the ULP reference clock at reset
  // The SoC PLL is not locked yet.
  wr(SIWX917_M4CLK_USART_CFG_REG, (SIWX917_CLK_SEL_SOC_PLL << SIWX917_M4CLK_USART1_SEL_Pos) |
                                      (SIWX917_CLK_SEL_SOC_PLL << SIWX917_M4CLK_USART2_SEL_Pos));
  // A selected source that is not running leaves the switched bit clear, and the port's clock
  // reads as 0 Hz.
  EXPECT_EQ(rd(SIWX917_M4CLK_STATUS_REG) & both, 0u);
  EXPECT_EQ(chip.clocks().uart_clock_hz(0), 0u);
  // The mask limits the change to USART1. USART2 still selects the unlocked PLL, so only the first
  // bit comes back.
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART1_SEL_Pos);
  EXPECT_EQ(rd(SIWX917_M4CLK_STATUS_REG) & both, SIWX917_M4CLK_STATUS_USART1_SWITCHED);
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART2_SEL_Msk, SIWX917_CLK_SEL_SOC << SIWX917_M4CLK_USART2_SEL_Pos);
  EXPECT_EQ(rd(SIWX917_M4CLK_STATUS_REG) & both, both);
  EXPECT_EQ(chip.clocks().uart_clock_hz(0), SIWX917_ULP_REF_CLK_HZ);  // the SoC clock before the PLL
  // A divider field n divides by 2n.
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_DIV_Msk, 2u << SIWX917_M4CLK_USART1_DIV_Pos);
  EXPECT_EQ(chip.clocks().uart_clock_hz(0), SIWX917_ULP_REF_CLK_HZ / 4);
}

// Selection 7 names no clock source. The port then has no clock at all, rather than staying on its
// previous one.
TEST_F(ClockSelectTest, ASelectionOfNothingNeverSwitches) {
  mmio_modify32(SIWX917_M4CLK_USART_CFG_REG, SIWX917_M4CLK_USART1_SEL_Msk, 7u << SIWX917_M4CLK_USART1_SEL_Pos);
  EXPECT_FALSE(rd(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_USART1_SWITCHED);
  EXPECT_EQ(chip.clocks().uart_clock_hz(0), 0u);
}

// Index 2 is the ULP UART here. Its rate is compared with the model's current SoC clock, so the
// test does not depend on a fixed frequency.
TEST_F(ClockSelectTest, UlpUartRunsFromTheSocClockThroughTheUlpssDivider) {
  mmio_modify32(SIWX917_ULPCFG_UART_CLK_REG, SIWX917_ULPCFG_UART_CLK_SEL_Msk,
                SIWX917_ULPCFG_UART_CLK_SEL_SOC << SIWX917_ULPCFG_UART_CLK_SEL_Pos);
  // A field of 0 passes the clock through undivided; the 2 written below divides by 4.
  mmio_modify32(SIWX917_M4CLK_ULPSS_CFG_REG, SIWX917_M4CLK_ULPSS_DIV_Msk, 0);
  EXPECT_EQ(chip.clocks().uart_clock_hz(2), chip.clocks().soc_clock_hz());
  mmio_modify32(SIWX917_M4CLK_ULPSS_CFG_REG, SIWX917_M4CLK_ULPSS_DIV_Msk, 2u << SIWX917_M4CLK_ULPSS_DIV_Pos);
  EXPECT_EQ(chip.clocks().uart_clock_hz(2), chip.clocks().soc_clock_hz() / 4);
}

class VendorClockTest : public ChipTest {
 protected:
  // The supply steps a PLL needs before it can lock. They are not part of the fixture's set-up, so
  // that a test can also try the calls without them.
  static void prepare_power() {
    wr(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
    wr(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
    wr(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);
  }
};

TEST_F(VendorClockTest, TheClockSetUpEndsAt180MHz) {
  // SystemCoreClock is a global variable that no new chip resets by itself, so it is worked out
  // from the registers before it is compared.
  SystemCoreClockUpdate();
  EXPECT_EQ(SystemCoreClock, 40000000u);
  ASSERT_EQ(clk_m4_soc_clk_config(M4CLK, M4_ULPREFCLK, 0), RSI_OK);
  prepare_power();
  // The PLL has to run before the core moves onto it; in the other order the switch is refused, as
  // the next test shows.
  ASSERT_EQ(RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000), RSI_OK);
  ASSERT_EQ(clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0), RSI_OK);
  EXPECT_EQ(SystemCoreClock, 180000000u);
  ASSERT_EQ(RSI_CLK_SetIntfPllFreq(M4CLK, 160000000, 40000000), RSI_OK);
  EXPECT_EQ(rd(SIWX917_M4CLK_STATUS_REG) & (SIWX917_M4CLK_STATUS_SOC_PLL_LOCK | SIWX917_M4CLK_STATUS_INTF_PLL_LOCK),
            SIWX917_M4CLK_STATUS_SOC_PLL_LOCK | SIWX917_M4CLK_STATUS_INTF_PLL_LOCK);
  // Working the value out again from the registers shows that 180 MHz is the state of the clocks
  // and not just a number the previous calls stored.
  SystemCoreClockUpdate();
  EXPECT_EQ(SystemCoreClock, 180000000u);
}

TEST_F(VendorClockTest, FailuresLeaveTheClockAlone) {
  // No power preparation: the PLL does not lock.
  EXPECT_EQ(RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 40000000), ERROR_CLOCK_NOT_ENABLED);
  // Refused because the PLL this would switch to is not running.
  EXPECT_EQ(clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0), ERROR_CLOCK_NOT_ENABLED);
  prepare_power();
  // With the power ready, only the arguments can be at fault: a 32 MHz reference is refused, and
  // so is a target 1 Hz off, which is not rounded to 180 MHz.
  EXPECT_EQ(RSI_CLK_SetSocPllFreq(M4CLK, 180000000, 32000000), ERROR_INVALID_INPUT_FREQUENCY);
  EXPECT_EQ(RSI_CLK_SetSocPllFreq(M4CLK, 180000001, 40000000), ERROR_INVALID_INPUT_FREQUENCY);
  EXPECT_EQ(RSI_CLK_SetSocPllFreq(nullptr, 180000000, 40000000), INVALID_PARAMETERS);
  EXPECT_EQ(clk_m4_soc_clk_config(M4CLK, M4_ULPREFCLK, 64), INVALID_PARAMETERS);
  // After six refused calls the core is still at 40 MHz and the PLL is still off, so none of them
  // took effect in part.
  EXPECT_EQ(SystemCoreClock, 40000000u);
  EXPECT_EQ(chip.clocks().soc_pll_hz(), 0u);
}

TEST_F(VendorClockTest, QspiSwitchesOnlyToARunningPll) {
  // Selecting the PLL before it runs leaves the switched bit clear.
  mmio_modify32(SIWX917_M4CLK_QSPI_CFG_REG, SIWX917_M4CLK_QSPI_SEL_Msk, SIWX917_CLK_SEL_INTF_PLL);
  EXPECT_FALSE(rd(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_QSPI_SWITCHED);
  prepare_power();
  ASSERT_EQ(RSI_CLK_SetIntfPllFreq(M4CLK, 160000000, 40000000), RSI_OK);
  // The selection is written once more now that the PLL runs, and this time the bit is set.
  mmio_modify32(SIWX917_M4CLK_QSPI_CFG_REG, SIWX917_M4CLK_QSPI_SEL_Msk, SIWX917_CLK_SEL_INTF_PLL);
  EXPECT_TRUE(rd(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_QSPI_SWITCHED);
}

}  // namespace
}  // namespace vchip::siwx917
