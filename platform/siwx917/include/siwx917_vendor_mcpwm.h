/*
 * The chip vendor's motor-control PWM calls that the status-light driver
 * uses. They program the MCPWM block's registers (siwx917_regs.h).
 * Plain C, no host headers.
 *
 * All calls: not thread-safe (one owner of the block); interrupt-safe only
 * if the caller owns the block there too. Every call returns
 * INVALID_PARAMETERS for a null block or a channel above 3.
 */
#ifndef SIWX917_VENDOR_MCPWM_H
#define SIWX917_VENDOR_MCPWM_H

#include <stdint.h>

#include "siwx917_regs.h"
#include "siwx917_vendor_status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MCPWM_Type MCPWM_Type;
#define MCPWM ((MCPWM_Type *)SIWX917_MCPWM_BASE)

/* Output polarity of the L and H outputs of all channels: 1 = active high. */
rsi_error_t mcpwm_set_output_polarity(MCPWM_Type *mcpwm, uint8_t polL, uint8_t polH);
/* Post-scaler (0..15) and pre-scaler (0..7) of a channel's time base. */
rsi_error_t mcpwm_period_control_config(MCPWM_Type *mcpwm, uint32_t postScale, uint32_t preScale, uint8_t chnlNum);
/* A channel's period in timer counts and its counter's initial value. */
rsi_error_t mcpwm_set_time_period(MCPWM_Type *mcpwm, uint8_t chnlNum, uint16_t period, uint16_t initVal);
/* Output mode of a channel: 0 independent, 1 complementary. */
rsi_error_t mcpwm_set_output_mode(MCPWM_Type *mcpwm, uint8_t mode, uint8_t chnlNum);
/* Base timer mode of a channel: 0 free-running (0..7). */
rsi_error_t mcpwm_set_base_timer_mode(MCPWM_Type *mcpwm, uint8_t mode, uint8_t chnlNum);
/* Starts and stops a channel's timer. */
rsi_error_t mcpwm_start(MCPWM_Type *mcpwm, uint8_t chnlNum);
rsi_error_t mcpwm_stop(MCPWM_Type *mcpwm, uint8_t chnlNum);
/* Sets a channel's counter back to 0. */
rsi_error_t mcpwm_counter_reset(MCPWM_Type *mcpwm, uint8_t chnlNum);

#ifdef __cplusplus
}
#endif

#endif /* SIWX917_VENDOR_MCPWM_H */
