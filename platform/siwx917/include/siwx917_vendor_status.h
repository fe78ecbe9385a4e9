/*
 * Status codes of the chip vendor's peripheral calls (clock tree, MCPWM).
 * Plain C, no host headers.
 */
#ifndef SIWX917_VENDOR_STATUS_H
#define SIWX917_VENDOR_STATUS_H

#include <stdint.h>

typedef int32_t rsi_error_t;

#define RSI_OK ((rsi_error_t)0)
#define INVALID_PARAMETERS ((rsi_error_t)-2)
#define ERROR_INVALID_INPUT_FREQUENCY ((rsi_error_t)-3)
/* The selected clock source is not running (also the answer of a clock
 * switch to an absent PLL). */
#define ERROR_CLOCK_NOT_ENABLED ((rsi_error_t)-4)

#endif /* SIWX917_VENDOR_STATUS_H */
