// The vendor MCPWM calls: they program the block's registers through the
// register seam, as the vendor's code does on the chip.
#include "siwx917_vendor_mcpwm.h"

#include "mmio.h"

namespace {

// Turns the vendor's MCPWM calls into register accesses at SIWX917_MCPWM_BASE plus an offset,
// keeping no state of its own. Calls that name a channel pass through one check of block and
// channel, so a bad channel number never reaches the offset arithmetic or a shift. Settings that
// share a register are changed under a mask, while polarity, start and stop are plain writes.
bool valid(const MCPWM_Type *block, uint8_t channel) {
  return block == MCPWM && channel < SIWX917_MCPWM_CHANNELS;
}

uint32_t reg(uint32_t offset) { return SIWX917_MCPWM_BASE + offset; }

}  // namespace

extern "C" rsi_error_t mcpwm_set_output_polarity(MCPWM_Type *mcpwm, uint8_t polL, uint8_t polH) {
  if (mcpwm != MCPWM) return INVALID_PARAMETERS;
  // Polarity is set for the block as a whole. This write replaces the register, so a zero argument
  // clears its side's bit and both sides must be given each time.
  mmio_write32(reg(SIWX917_MCPWM_POLARITY_OFF),
               (polH ? SIWX917_MCPWM_POLARITY_H : 0u) | (polL ? SIWX917_MCPWM_POLARITY_L : 0u));
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_period_control_config(MCPWM_Type *mcpwm, uint32_t postScale, uint32_t preScale,
                                                   uint8_t chnlNum) {
  // The limits must hold before the shifts below, which do not cut the values down to their
  // fields.
  if (!valid(mcpwm, chnlNum) || postScale > 15 || preScale > 7) return INVALID_PARAMETERS;
  // The channel's output mode and timer mode live in this same register, so the mask names just
  // the two scale fields.
  mmio_modify32(reg(SIWX917_MCPWM_CH_CTRL_OFF(chnlNum)),
                SIWX917_MCPWM_CH_CTRL_POSTSCALE_Msk | SIWX917_MCPWM_CH_CTRL_PRESCALE_Msk,
                (postScale << SIWX917_MCPWM_CH_CTRL_POSTSCALE_Pos) | (preScale << SIWX917_MCPWM_CH_CTRL_PRESCALE_Pos));
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_set_time_period(MCPWM_Type *mcpwm, uint8_t chnlNum, uint16_t period, uint16_t initVal) {
  if (!valid(mcpwm, chnlNum)) return INVALID_PARAMETERS;
  // The mask covers the low 16 bits, the full range of a uint16_t period.
  mmio_modify32(reg(SIWX917_MCPWM_PERIOD_OFF(chnlNum)), 0xFFFFu, period);
  mmio_modify32(reg(SIWX917_MCPWM_COUNTER_OFF(chnlNum)), 0xFFFFu, initVal);
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_set_output_mode(MCPWM_Type *mcpwm, uint8_t mode, uint8_t chnlNum) {
  if (!valid(mcpwm, chnlNum) || mode > 1) return INVALID_PARAMETERS;
  mmio_modify32(reg(SIWX917_MCPWM_CH_CTRL_OFF(chnlNum)), SIWX917_MCPWM_CH_CTRL_OUT_MODE,
                mode ? SIWX917_MCPWM_CH_CTRL_OUT_MODE : 0u);
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_set_base_timer_mode(MCPWM_Type *mcpwm, uint8_t mode, uint8_t chnlNum) {
  if (!valid(mcpwm, chnlNum) || mode > 7) return INVALID_PARAMETERS;
  mmio_modify32(reg(SIWX917_MCPWM_CH_CTRL_OFF(chnlNum)), SIWX917_MCPWM_CH_CTRL_TIMER_MODE_Msk,
                (uint32_t)mode << SIWX917_MCPWM_CH_CTRL_TIMER_MODE_Pos);
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_start(MCPWM_Type *mcpwm, uint8_t chnlNum) {
  if (!valid(mcpwm, chnlNum)) return INVALID_PARAMETERS;
  // One bit per channel: channel 1 writes 0x2. Stopping writes the same bit to a different
  // register.
  mmio_write32(reg(SIWX917_MCPWM_RUN_SET_OFF), 1u << chnlNum);
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_stop(MCPWM_Type *mcpwm, uint8_t chnlNum) {
  if (!valid(mcpwm, chnlNum)) return INVALID_PARAMETERS;
  mmio_write32(reg(SIWX917_MCPWM_RUN_CLR_OFF), 1u << chnlNum);
  return RSI_OK;
}

extern "C" rsi_error_t mcpwm_counter_reset(MCPWM_Type *mcpwm, uint8_t chnlNum) {
  if (!valid(mcpwm, chnlNum)) return INVALID_PARAMETERS;
  // Puts the count at 0, not at the initVal once given to mcpwm_set_time_period; the period and
  // run registers are not touched.
  mmio_modify32(reg(SIWX917_MCPWM_COUNTER_OFF(chnlNum)), 0xFFFFu, 0u);
  return RSI_OK;
}
