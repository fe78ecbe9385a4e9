// The motor-control PWM block: per channel a 16-bit period, counter and
// duty, a control word (output mode, base timer mode, pre- and post-scaler)
// and a run bit; the output polarity and override shared by all channels;
// and registers that are only stored.
//
// What a channel's H output does: while its timer runs (clock on, override
// off) it is active for duty/period of each period (always when the duty is
// at or above the period, never for a period of 0); otherwise it sits
// inactive. Polarity decides whether active is high.
//
// Without its bus clock the block ignores writes and reads 0.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>

#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Mcpwm final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x200;
  // Both output polarities are active high at reset.
  explicit Mcpwm(std::function<bool()> clocked);

  uint16_t period(unsigned ch) const;
  uint16_t duty(unsigned ch) const;
  bool running(unsigned ch) const { return (run_ >> ch) & 1u; }
  // Fraction of the time (0..1) that the H output of `ch` is high.
  double h_high_fraction(unsigned ch) const;

  // Called after every register write.
  void set_change_listener(std::function<void()> listener) { listener_ = std::move(listener); }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  std::function<bool()> clocked_;
  std::function<void()> listener_;
  uint32_t regs_[kWindow / 4] = {};
  uint32_t run_ = 0;
};

}  // namespace vchip::siwx917
