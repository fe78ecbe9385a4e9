/*
 * Stores the PWM registers as plain words and works out from them, on demand, what fraction of the
 * time a channel's H output is high; no waveform is played. The run bits live apart from the words
 * because a set and a clear address change them. A write accepted while clocked ends in the
 * listener, which can then ask for the new fraction.
 */
#include "vchip_siwx917/mcpwm.h"

#include <algorithm>

#include "siwx917_regs.h"

namespace vchip::siwx917 {

Mcpwm::Mcpwm(std::function<bool()> clocked) : clocked_(std::move(clocked)) {
  regs_[SIWX917_MCPWM_POLARITY_OFF / 4] = SIWX917_MCPWM_POLARITY_H | SIWX917_MCPWM_POLARITY_L;
}

uint16_t Mcpwm::period(unsigned ch) const { return static_cast<uint16_t>(regs_[SIWX917_MCPWM_PERIOD_OFF(ch) / 4]); }

uint16_t Mcpwm::duty(unsigned ch) const { return static_cast<uint16_t>(regs_[SIWX917_MCPWM_DUTY_OFF(ch) / 4]); }

// Unclocked, stopped, overridden or with a period of 0 (which must not reach the division), the
// output rests inactive: 0.0 when active high, 1.0 when active low. A duty of 250 in a period of
// 1000 gives 0.25 or 0.75; a duty above the period is held at 1.0.
double Mcpwm::h_high_fraction(unsigned ch) const {
  double active = 0.0;
  bool overridden = regs_[SIWX917_MCPWM_OVERRIDE_OFF / 4] & SIWX917_MCPWM_OVERRIDE_EN;
  if (clocked_() && running(ch) && !overridden && period(ch) != 0)
    active = std::min(1.0, static_cast<double>(duty(ch)) / static_cast<double>(period(ch)));
  bool active_high = regs_[SIWX917_MCPWM_POLARITY_OFF / 4] & SIWX917_MCPWM_POLARITY_H;
  return active_high ? active : 1.0 - active;
}

uint32_t Mcpwm::read32(uint32_t offset) {
  if (!clocked_() || offset >= kWindow) return 0;
  if (offset == SIWX917_MCPWM_RUN_SET_OFF || offset == SIWX917_MCPWM_RUN_CLR_OFF) return run_;
  return regs_[offset / 4];
}

void Mcpwm::write32(uint32_t offset, uint32_t value) {
  if (!clocked_() || offset >= kWindow) return;
  switch (offset) {
    // Only the low four run bits can ever be set here, so the clear below needs no mask.
    case SIWX917_MCPWM_RUN_SET_OFF: run_ |= value & 0xFu; break;
    case SIWX917_MCPWM_RUN_CLR_OFF: run_ &= ~value; break;
    default: regs_[offset / 4] = value; break;
  }
  if (listener_) listener_();
}

}  // namespace vchip::siwx917
