// The clock tree set-up.
#include "vuno_hal/clock.h"

#include "cm4.h"
#include "siwx917_regs.h"
#include "siwx917_vendor_clock.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno_hal/interrupt.h"

namespace {

constexpr const char *kTag = "VunoHalClock";
constexpr uint32_t kRefClockHz = 40000000u;
constexpr uint32_t kSocPllHz = 180000000u;
constexpr uint32_t kIntfPllHz = 160000000u;
constexpr uint32_t kSysTickLowest = (1u << CM4_NVIC_PRIO_BITS) - 1u;

// SysTick's priority byte is the top byte of SHPR3.
void set_systick_priority(uint32_t register_value) {
  mmio_modify32(CM4_SCB_SHPR3, 0xFF000000u, (register_value & 0xFFu) << 24);
}

uint32_t qspi_gate_mask() { return 1u << (SIWX917_BUS_QSPI_CLK - SIWX917_BUS_RANGE2_FIRST); }

}  // namespace

extern "C" {

void vuno_hal_clock_init_early(void) { SystemCoreClockUpdate(); }

rsi_error_t vuno_hal_qspi_flash_clk_config(VunoHalQspiClockSource source, bool swallow, bool odd_divider,
                                          uint32_t divider) {
  if (divider >= 64u) return INVALID_PARAMETERS;
  mmio_write32(SIWX917_M4CLK_GATE_CLR2_REG, qspi_gate_mask());
  const uint32_t status = mmio_read32(SIWX917_M4CLK_STATUS_REG);
  const bool present = (source != VunoHalQspiClockSourceSocPll || (status & SIWX917_M4CLK_STATUS_SOC_PLL_LOCK)) &&
                       (source != VunoHalQspiClockSourceIntfPll || (status & SIWX917_M4CLK_STATUS_INTF_PLL_LOCK));
  if (!present) {
    mmio_write32(SIWX917_M4CLK_GATE_SET2_REG, qspi_gate_mask());
    return ERROR_CLOCK_NOT_ENABLED;
  }
  mmio_modify32(SIWX917_M4CLK_QSPI_CFG_REG, SIWX917_M4CLK_QSPI_SEL_Msk,
                static_cast<uint32_t>(source) << SIWX917_M4CLK_QSPI_SEL_Pos);
  while ((mmio_read32(SIWX917_M4CLK_STATUS_REG) & SIWX917_M4CLK_STATUS_QSPI_SWITCHED) == 0) {
  }
  uint32_t cfg = mmio_read32(SIWX917_M4CLK_QSPI_CFG_REG);
  cfg &= ~(SIWX917_M4CLK_QSPI_DIV_Msk | SIWX917_M4CLK_QSPI_SWALLOW | SIWX917_M4CLK_QSPI_ODD_DIV);
  cfg |= (divider << SIWX917_M4CLK_QSPI_DIV_Pos) & SIWX917_M4CLK_QSPI_DIV_Msk;
  if (swallow) cfg |= SIWX917_M4CLK_QSPI_SWALLOW;
  if (odd_divider) cfg |= SIWX917_M4CLK_QSPI_ODD_DIV;
  mmio_write32(SIWX917_M4CLK_QSPI_CFG_REG, cfg);
  mmio_write32(SIWX917_M4CLK_GATE_SET2_REG, qspi_gate_mask());
  return RSI_OK;
}

void vuno_hal_clock_init(void) {
  vuno_check(clk_m4_soc_clk_config(M4CLK, M4_ULPREFCLK, 0) == RSI_OK);

  // The power block's settings the PLLs need before they lock.
  mmio_set_bits32(SIWX917_PWR_SOC_LDO_REG, SIWX917_PWR_SOC_LDO_HP_MODE);
  mmio_set_bits32(SIWX917_PWR_PLL_SUPPLY_REG, SIWX917_PWR_PLL_SUPPLY_EN);
  mmio_set_bits32(SIWX917_PWR_PLL_ISO_REG, SIWX917_PWR_PLL_ISO_RELEASE);

  vuno_check(RSI_CLK_SetSocPllFreq(M4CLK, kSocPllHz, kRefClockHz) == RSI_OK);
  vuno_check(clk_m4_soc_clk_config(M4CLK, M4_SOCPLLCLK, 0) == RSI_OK);

  const uint32_t reload = SystemCoreClock / 1000u;
  if (reload != 0) {
    mmio_write32(CM4_SYSTICK_LOAD, reload - 1u);
    set_systick_priority(kSysTickLowest << (8 - CM4_NVIC_PRIO_BITS));
    mmio_write32(CM4_SYSTICK_VAL, 0);
    mmio_write32(CM4_SYSTICK_CTRL, CM4_SYSTICK_CTRL_CLKSOURCE | CM4_SYSTICK_CTRL_TICKINT | CM4_SYSTICK_CTRL_ENABLE);
  }

  vuno_check(RSI_CLK_SetIntfPllFreq(M4CLK, kIntfPllHz, kRefClockHz) == RSI_OK);
  vuno_check(vuno_hal_qspi_flash_clk_config(VunoHalQspiClockSourceIntfPll, false, false, 1) == RSI_OK);

  set_systick_priority(vuno_hal_interrupt_encode_priority(15));
  mmio_set_bits32(SIWX917_ULPCFG_CLK_EN_REG, SIWX917_ULPCFG_CLK_EN_ULP_REF);
  VUNO_LOG_I(kTag, "Init OK");
}

}  // extern "C"
