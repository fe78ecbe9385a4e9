/*
 * Derives the light's colour from three PWM channels and the pins that carry them. recheck() has
 * to be called after a change of either, and passes a colour on only when it differs from the last
 * one.
 */
#include "vchip_siwx917/status_light.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {
namespace {
constexpr unsigned kRedChannel = 0, kGreenChannel = 2, kBlueChannel = 3;
constexpr unsigned kRedPin = 7, kGreenPin = 11, kBluePin = 15;
}  // namespace

double StatusLight::colour(unsigned channel, unsigned pin) const {
  const PinBank::Config &c = hp_pins_.config(pin);
  // Only a push-pull output in the PWM function lights its colour; otherwise it is dark whatever
  // the channel does.
  if (c.function != SIWX917_GPIO_FN_PWM || !c.output || c.open_drain) return 0.0;
  return pwm_.h_high_fraction(channel);
}

StatusLight::Rgb StatusLight::read() const {
  return {colour(kRedChannel, kRedPin), colour(kGreenChannel, kGreenPin), colour(kBlueChannel, kBluePin)};
}

void StatusLight::recheck() {
  Rgb now = read();
  if (now == last_) return;
  // Stored first, so a listener that leads back here finds no change and the calls end.
  last_ = now;
  if (listener_) listener_(now);
}

}  // namespace vchip::siwx917
