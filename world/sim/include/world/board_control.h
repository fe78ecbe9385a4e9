// Board control: the three buttons, the five-position switch, the knob and
// the status light, for tests in-process and for a person through one-line
// commands.
//
// The input calls and command() are thread-safe: they run on the
// simulation's next point (vcore_inbox_post), from any host thread. light()
// is thread-safe. The light listeners run in the simulation's context.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vchip_siwx917/chip.h"

namespace world {

class BoardControl {
 public:
  using Button = vchip::siwx917::Board::Button;
  using Position = vchip::siwx917::Board::SwitchPosition;
  using Rgb = vchip::siwx917::StatusLight::Rgb;

  // Watches the chip's status light. Build it with the chip, before the run.
  explicit BoardControl(vchip::siwx917::Chip &chip);

  void press(Button button);
  void release(Button button);
  void set_switch(Position position);
  // Positive: clockwise.
  void turn_knob(int detents);
  Rgb light() const;
  // Called with every new colour of the light (replaces the last one set).
  void set_light_listener(std::function<void(const Rgb &)> listener);
  // Adds a listener beside the one set above (a recorder, a display).
  // Before the run only; not thread-safe.
  void add_light_listener(std::function<void(const Rgb &)> listener);

  vchip::siwx917::Chip &chip() { return chip_; }

  // One command line: "press ok|back|start", "release ...", "switch
  // yaro|status|off|apps|settings", "knob N", "light", "help". Returns the
  // answer text (one line, no line end).
  std::string command(const std::string &line);

 private:
  void post(std::function<void()> action);

  vchip::siwx917::Chip &chip_;
  mutable std::mutex mutex_;
  Rgb light_;
  std::function<void(const Rgb &)> listener_;
  std::vector<std::function<void(const Rgb &)>> observers_;
};

// A coloured mark for a light colour: a 24-bit ANSI foreground colour around
// a filled circle, with the channel levels.
std::string light_mark(const BoardControl::Rgb &rgb);

}  // namespace world
