/*
 * The chip vendor's clock-tree calls that the hardware layer uses, and the
 * core clock variable. Plain C, no host headers.
 *
 * The clock tree starts on the ULP reference clock (40 MHz). After the clock
 * set-up (SoC PLL at 180 MHz, M4 SoC clock switched to it) SystemCoreClock is
 * 180000000.
 */
#ifndef SIWX917_VENDOR_CLOCK_H
#define SIWX917_VENDOR_CLOCK_H

#include <stdint.h>

#include "siwx917_regs.h"
#include "siwx917_vendor_status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The M4 clock block, passed to the clock calls (never dereferenced by the
 * caller). */
typedef struct M4CLK_Type M4CLK_Type;
#define M4CLK ((M4CLK_Type *)SIWX917_M4CLK_BASE)

/* Sources of the M4 SoC clock. */
typedef enum {
  M4_ULPREFCLK = 0, /* ULP reference clock, 40 MHz */
  M4_SOCPLLCLK = 1, /* SoC PLL */
} M4_SOC_CLK_SRC_SEL_T;

/* The core clock in Hz, as last computed by SystemCoreClockUpdate or set by a
 * switch of the M4 SoC clock. */
extern uint32_t SystemCoreClock;

/* Recomputes SystemCoreClock from the clock tree.
 * Not thread-safe; not interrupt-safe (start-up only). */
void SystemCoreClockUpdate(void);

/* Switches the M4 SoC clock to `clkSource`, divided by `divFactor` (0 and 1:
 * undivided; at most 63), and updates SystemCoreClock. Fails with
 * ERROR_CLOCK_NOT_ENABLED when the SoC PLL is selected but not locked, and
 * with INVALID_PARAMETERS for a null block, an unknown source or divider.
 * Not thread-safe; not interrupt-safe (start-up only). */
rsi_error_t clk_m4_soc_clk_config(M4CLK_Type *pCLK, M4_SOC_CLK_SRC_SEL_T clkSource, uint32_t divFactor);

/* Locks the SoC PLL at `socPllFreq` Hz (1 MHz to 180 MHz) from the reference
 * `pllRefClk` (must be 40 MHz). Needs the power block prepared for the PLLs
 * (the three SIWX917_PWR_* settings); fails with ERROR_CLOCK_NOT_ENABLED
 * otherwise. Not thread-safe; not interrupt-safe (start-up only). */
rsi_error_t RSI_CLK_SetSocPllFreq(const M4CLK_Type *pCLK, uint32_t socPllFreq, uint32_t pllRefClk);

/* Locks the interface PLL at `intfPllFreq` Hz (1 MHz to 180 MHz) from
 * `pllRefClk` (40 MHz), under the same conditions as the SoC PLL.
 * Not thread-safe; not interrupt-safe (start-up only). */
rsi_error_t RSI_CLK_SetIntfPllFreq(const M4CLK_Type *pCLK, uint32_t intfPllFreq, uint32_t pllRefClk);

#ifdef __cplusplus
}
#endif

#endif /* SIWX917_VENDOR_CLOCK_H */
