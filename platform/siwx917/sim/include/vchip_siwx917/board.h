// The board around the chip, as the world works it: three buttons and a
// five-position switch that ground their pins while pressed or selected
// (all inputs are active low; the UULP pins have pull-up resistors on the
// board), and a rotary knob with two contacts that ground its phase pins in
// turn, four phase edges per detent: at rest both are open, and a clockwise
// detent closes A, then B, then opens A, then B. What the pins read, and
// whether the QEI sees the phases, is up to their configuration (pulls,
// receivers, functions).
//
// Wiring: Ok UULP 1, Back UULP 3, Start/Pause UULP 2; switch Yaro HP 50,
// Status ULP 7, Off UULP 0, Apps ULP 6, Settings HP 51; knob phases A ULP 9,
// B ULP 10.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>

#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/pin_bank.h"

namespace vchip::siwx917 {

class Board {
 public:
  enum class Button { Ok, Back, Start };
  enum class SwitchPosition { Yaro, Status, Off, Apps, Settings };
  static constexpr uint64_t kDefaultNsPerDetent = 4'000'000;

  // The switch starts in the Off position, no button pressed.
  Board(CoreLink &core, PinBank &hp, PinBank &ulp, PinBank &uulp);

  void press(Button button);
  void release(Button button);
  bool pressed(Button button) const;

  void set_switch(SwitchPosition position);
  SwitchPosition switch_position() const { return switch_; }

  // Turns the knob by `detents` (positive: clockwise), one detent per
  // `ns_per_detent` of virtual time, starting now or after a turn still in
  // progress.
  void turn_knob(int detents, uint64_t ns_per_detent = kDefaultNsPerDetent);
  // True while edges of a turn are still to come.
  bool knob_turning() const;

 private:
  struct PinRef {
    PinBank *bank;
    unsigned pin;
  };
  PinRef button_pin(Button button) const;
  PinRef switch_pin(SwitchPosition position) const;
  void knob_edge(bool forward);

  CoreLink &core_;
  PinBank &hp_, &ulp_, &uulp_;
  bool pressed_[3] = {};
  SwitchPosition switch_ = SwitchPosition::Off;
  uint64_t knob_busy_until_ns_ = 0;
  unsigned knob_phase_ = 0;  // place in the contact cycle, 0 at rest
};

}  // namespace vchip::siwx917
