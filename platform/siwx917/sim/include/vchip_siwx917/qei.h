// The quadrature encoder interface, driven by the levels of its two phase
// inputs (the knob's contacts, through the pins routed to it): a
// 16-bit position counter (x4, x2 or x1 counting, off at reset), and the
// interrupt status bits: movement began (0x11, on the first edge after the
// last stop, with start detection on), position changed (0x20, on every
// count) and movement stopped (0x08, once no edge has come for the stop
// time-out while motion tracking and stop detection are on). A status bit
// raises line 49 when it becomes set while unmasked, or is unmasked while
// set. All interrupts are masked at reset.
//
// Without its bus clock the block ignores edges and register accesses.
//
// All calls: not thread-safe, interrupt-safe. Call them only from the
// simulation's running context (firmware, its interrupt handlers and device
// events run there one at a time) or from the host thread while no run is
// in progress.
#pragma once

#include <cstdint>
#include <functional>

#include "vchip_siwx917/core_link.h"
#include "vchip_siwx917/register_device.h"

namespace vchip::siwx917 {

class Qei final : public RegisterDevice {
 public:
  static constexpr uint32_t kWindow = 0x100;
  Qei(CoreLink &core, std::function<bool()> clocked) : core_(core), clocked_(std::move(clocked)) {}

  // The levels of phase inputs A and B now. One phase changing is one edge,
  // forward (clockwise, counting up) when it follows the cycle
  // (A, B) = 11, 01, 00, 10; both changing at once counts nothing.
  void set_phases(bool a, bool b);
  // One edge of the phase inputs: forward (clockwise) counts up.
  void phase_edge(bool forward);

  uint16_t position() const { return position_; }
  uint32_t status() const { return status_; }
  uint32_t mask() const { return mask_; }
  bool moving() const { return moving_; }

 protected:
  uint32_t read32(uint32_t offset) override;
  void write32(uint32_t offset, uint32_t value) override;

 private:
  bool counts(bool forward) const;
  void arm_stop();
  void stop();
  void update_irq();

  CoreLink &core_;
  std::function<bool()> clocked_;
  uint32_t ctrl_ = 0, init_ = 0, filter_ = 0, stop_timeout_us_ = 0, stop_detect_ = 0, start_detect_ = 0;
  uint16_t position_ = 0;
  uint32_t status_ = 0;
  uint32_t mask_ = 0x3Fu;
  uint32_t raised_ = 0;  // unmasked status bits already signalled
  unsigned phase_ = 0;   // place in the quadrature cycle, 0..3 (index of the levels)
  bool moving_ = false;
  uint64_t last_edge_ns_ = 0;
  CoreLink::EventId stop_event_ = CoreLink::kNoEvent;
};

}  // namespace vchip::siwx917
