// Peripheral clock gates ("bus"): 107 ids in four registers.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Gate ids (0..106). 0..28 the M4 clock block's first set/clear pair, 29..55
// the second, 56..78 the third, 79..106 the ULP clock-enable register. Ids
// without a name here are valid gates too.
typedef enum {
  VunoHalBusUSART1_PCLK = 0,
  VunoHalBusUSART1_SCLK = 1,
  VunoHalBusUSART2_PCLK = 2,
  VunoHalBusUSART2_SCLK = 3,
  VunoHalBusHWRNG_PCLK = 19,
  VunoHalBusQSPI_CLK = 29,
  VunoHalBusUDMA_HCLK = 32,
  VunoHalBusQEI_PCLK = 42,
  VunoHalBusMCPWM_PCLK = 43,
  VunoHalBusEGPIO_CLK = 44,
  VunoHalBusULPSS_CLK = 56,
  VunoHalBusUlpPCLK_UART = 79,
  VunoHalBusUlpSCLK_UART = 80,
  VunoHalBusUlpEGPIO_CLK_EN = 81,
  VunoHalBusMax = 107,
} VunoHalBus;

// The gate mask of each id (0 would mean "not controllable").
extern const uint32_t vuno_hal_bus_masks[VunoHalBusMax];

// Nothing to do on this target. Early initialisation.
void vuno_hal_bus_init_early(void);

// Turns a gate on / off. An id of 107 or more is fatal, and so is enabling a
// gate that is already on or disabling one that is off. Thread-safe and
// interrupt-safe (critical section).
void vuno_hal_bus_enable(VunoHalBus id);
void vuno_hal_bus_disable(VunoHalBus id);

#ifdef __cplusplus
}
#endif
