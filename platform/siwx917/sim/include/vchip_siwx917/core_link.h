// What a peripheral model needs from the virtual core: virtual time, timed
// events and interrupt lines.
//
// Host-side only. All calls: not thread-safe, interrupt-safe; models call
// them from the simulation's running context (firmware, its interrupt
// handlers and device events run there one at a time). "Interrupt" here is
// a device line of the virtual NVIC, not a host signal.
#pragma once

#include <cstdint>
#include <functional>

namespace vchip::siwx917 {

class CoreLink {
 public:
  using EventId = uint64_t;
  static constexpr EventId kNoEvent = 0;

  virtual ~CoreLink() = default;
  // Virtual time in nanoseconds since reset.
  virtual uint64_t now_ns() const = 0;
  // Runs `fn` once at virtual time `at_ns` (now if already past). Returns an
  // id for cancel(), never kNoEvent.
  virtual EventId schedule_at(uint64_t at_ns, std::function<void()> fn) = 0;
  // Cancels an event that has not run yet; unknown or past ids are ignored.
  virtual void cancel(EventId id) = 0;
  // Sets the pending bit of device interrupt line `line` in the NVIC.
  virtual void raise_irq(unsigned line) = 0;
};

}  // namespace vchip::siwx917
