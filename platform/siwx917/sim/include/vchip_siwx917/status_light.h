// The RGB status light as a person sees it: each colour's brightness (0..1)
// is the high fraction of its MCPWM channel's H output (red channel 0 on HP
// 7, green channel 2 on HP 11, blue channel 3 on HP 15) while its pin is a
// push-pull output in the PWM function; dark otherwise.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <functional>

#include "vchip_siwx917/mcpwm.h"
#include "vchip_siwx917/pin_bank.h"

namespace vchip::siwx917 {

class StatusLight {
 public:
  struct Rgb {
    double red = 0.0, green = 0.0, blue = 0.0;
    bool operator==(const Rgb &) const = default;
  };

  StatusLight(const Mcpwm &pwm, const PinBank &hp_pins) : pwm_(pwm), hp_pins_(hp_pins) {}

  Rgb read() const;
  // Called with the new colour whenever it changes.
  void set_listener(std::function<void(const Rgb &)> listener) { listener_ = std::move(listener); }
  // Re-reads the colour and tells the listener if it changed (the chip calls
  // this after every change of the PWM block, the HP pins or the gates).
  void recheck();

 private:
  double colour(unsigned channel, unsigned pin) const;
  const Mcpwm &pwm_;
  const PinBank &hp_pins_;
  Rgb last_;
  std::function<void(const Rgb &)> listener_;
};

}  // namespace vchip::siwx917
