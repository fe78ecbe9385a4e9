/*
 * Resolves each pin's level from its configuration, the outside drive and the pulls, and reports
 * movements. Every setter stores its input and then calls update(), which compares the fresh
 * levels with the stored ones, so repeating a setting moves nothing.
 */
#include "vchip_siwx917/pin_bank.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {

void PinBank::configure(unsigned pin, const Config &config) {
  pins_[pin].config = config;
  update(pin);
  // Unlike the level listeners, these run on every call, changed or not, and after update(), so
  // they see the new levels.
  for (auto &listener : config_listeners_) listener(pin);
}

void PinBank::drive(unsigned pin, Drive drive) {
  pins_[pin].drive = drive;
  update(pin);
}

void PinBank::set_board_pull_up(unsigned pin, bool on) {
  pins_[pin].board_pull_up = on;
  update(pin);
}

bool PinBank::pad_level(unsigned pin) const {
  const Pin &p = pins_[pin];
  const Config &c = p.config;
  // The GPIO output driver wins over the outside; an open-drain output only
  // pulls low.
  if (c.function == SIWX917_GPIO_FN_GPIO && c.output) {
    if (!c.open_drain) return c.out_level;
    // An open-drain output set high lets go of the pad, and the drive and pulls below decide.
    if (!c.out_level) return false;
  }
  if (p.drive == Drive::Low) return false;
  if (p.drive == Drive::High) return true;
  if (c.pull == SIWX917_PULL_UP || p.board_pull_up) return true;
  return false;  // pulled down or floating
}

void PinBank::update(unsigned pin) {
  Pin &p = pins_[pin];
  const bool pad = pad_level(pin);
  // With the receiver off the input reads low, so switching it on over a high pad counts as a
  // rising edge.
  const bool level = p.config.receiver && pad;
  const bool input_moved = level != p.input;
  const bool pad_moved = pad != p.pad;
  // Stored before any callback, so that one leading back into update() does not report the same
  // movement twice.
  p.input = level;
  p.pad = pad;
  if (input_moved && edge_) edge_(pin, level);
  if (input_moved || pad_moved) {
    for (auto &listener : level_listeners_) listener(pin);
  }
}

}  // namespace vchip::siwx917
