// The clock tree: the M4 SoC clock on the 180 MHz SoC PLL, the 1 kHz
// SysTick, the interface PLL and the QSPI flash clock.
#pragma once

#include <stdint.h>

#include "siwx917_vendor_status.h"

#ifdef __cplusplus
extern "C" {
#endif

// Recomputes SystemCoreClock. Early initialisation. Not thread-safe.
void vuno_hal_clock_init_early(void);

// Switches the core to the 180 MHz SoC PLL, programs SysTick at 1 kHz,
// starts the 160 MHz interface PLL and clocks the QSPI flash from it; every
// failed step is fatal. Logs "Init OK" under "VunoHalClock". Called once on
// "Init". Not thread-safe, not interrupt-safe.
void vuno_hal_clock_init(void);

// QSPI clock sources (the QSPI selection field's values).
typedef enum {
  VunoHalQspiClockSourceUlpRef = 0,
  VunoHalQspiClockSourceSoc = 1,
  VunoHalQspiClockSourceSocPll = 2,
  VunoHalQspiClockSourceIntfPll = 3,
} VunoHalQspiClockSource;

// Selects the QSPI flash clock: gates the clock, checks that the chosen PLL
// runs (answering ERROR_CLOCK_NOT_ENABLED, ungated, when it does not), selects
// it, waits for the switch, writes divider (below 64, else
// INVALID_PARAMETERS), swallow and odd-divider settings and ungates. Runs
// from RAM on the chip. Not thread-safe, not interrupt-safe.
rsi_error_t vuno_hal_qspi_flash_clk_config(VunoHalQspiClockSource source, bool swallow, bool odd_divider,
                                          uint32_t divider);

#ifdef __cplusplus
}
#endif
