/*
 * Models the buttons, selector switch and knob as contacts to ground, each driving a pin in one of
 * three banks Low when closed and Open when not. Button and switch calls drive their pins at once,
 * while a knob turn queues edges on the core's clock that move the pins later.
 */
#include "vchip_siwx917/board.h"

#include <algorithm>
#include <cstdlib>

namespace vchip::siwx917 {

namespace {
constexpr unsigned kKnobA = 9, kKnobB = 10;  // ULP
}  // namespace

Board::Board(CoreLink &core, PinBank &hp, PinBank &ulp, PinBank &uulp)
    : core_(core), hp_(hp), ulp_(ulp), uulp_(uulp) {
  for (unsigned pin = 0; pin < uulp_.size(); ++pin) uulp_.set_board_pull_up(pin, true);
  // The starting position is grounded here because set_switch returns early for the current
  // position and would never close it.
  PinRef p = switch_pin(switch_);
  p.bank->drive(p.pin, PinBank::Drive::Low);
}

Board::PinRef Board::button_pin(Button button) const {
  switch (button) {
    case Button::Ok: return {&uulp_, 1};
    case Button::Back: return {&uulp_, 3};
    case Button::Start: return {&uulp_, 2};
  }
  std::abort();
}

Board::PinRef Board::switch_pin(SwitchPosition position) const {
  switch (position) {
    case SwitchPosition::Yaro: return {&hp_, 50};
    case SwitchPosition::Status: return {&ulp_, 7};
    case SwitchPosition::Off: return {&uulp_, 0};
    case SwitchPosition::Apps: return {&ulp_, 6};
    case SwitchPosition::Settings: return {&hp_, 51};
  }
  std::abort();
}

void Board::press(Button button) {
  pressed_[static_cast<int>(button)] = true;
  PinRef p = button_pin(button);
  p.bank->drive(p.pin, PinBank::Drive::Low);
}

void Board::release(Button button) {
  pressed_[static_cast<int>(button)] = false;
  PinRef p = button_pin(button);
  p.bank->drive(p.pin, PinBank::Drive::Open);
}

bool Board::pressed(Button button) const { return pressed_[static_cast<int>(button)]; }

void Board::set_switch(SwitchPosition position) {
  if (position == switch_) return;
  // Break before make: the old position opens, then the new one closes.
  PinRef old = switch_pin(switch_);
  old.bank->drive(old.pin, PinBank::Drive::Open);
  switch_ = position;
  PinRef now = switch_pin(position);
  now.bank->drive(now.pin, PinBank::Drive::Low);
}

// The sign gives the direction, and zero queues nothing. For example, 2 detents at 1000 ns queue 8
// edges 250 ns apart.
void Board::turn_knob(int detents, uint64_t ns_per_detent) {
  bool forward = detents > 0;
  unsigned edges = 4u * static_cast<unsigned>(std::abs(detents));
  uint64_t step = std::max<uint64_t>(ns_per_detent / 4, 1);
  // A turn requested during another starts after its last edge, so the two never interleave.
  uint64_t t = std::max(core_.now_ns(), knob_busy_until_ns_);
  for (unsigned i = 0; i < edges; ++i) {
    t += step;
    // The queued call keeps a pointer to this board, which must stay in place while edges are
    // pending.
    core_.schedule_at(t, [this, forward] { knob_edge(forward); });
  }
  knob_busy_until_ns_ = t;
}

// Contact cycle (closed = grounded): 0 both open, 1 A closed, 2 both
// closed, 3 B closed.
void Board::knob_edge(bool forward) {
  // Adding 3 modulo 4 steps back by one, so phase 0 goes to 3. Each step changes one contact, and
  // four return to the same phase.
  knob_phase_ = forward ? (knob_phase_ + 1u) & 3u : (knob_phase_ + 3u) & 3u;
  const bool a_closed = knob_phase_ == 1 || knob_phase_ == 2;
  const bool b_closed = knob_phase_ == 2 || knob_phase_ == 3;
  ulp_.drive(kKnobA, a_closed ? PinBank::Drive::Low : PinBank::Drive::Open);
  ulp_.drive(kKnobB, b_closed ? PinBank::Drive::Low : PinBank::Drive::Open);
}

bool Board::knob_turning() const { return core_.now_ns() < knob_busy_until_ns_; }

}  // namespace vchip::siwx917
