// The models' CoreLink on the virtual Cortex-M4 core (vcore.h): virtual
// time, timed events and NVIC pending bits of the running simulation.
//
// Like vcore.h itself: call only from the running simulation context (model
// code, firmware, device events) or, before vcore_run, from the host thread
// that sets the chip up. Outside input from other host threads goes through
// vcore_inbox_post.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "vchip_siwx917/clock_tree.h"
#include "vchip_siwx917/core_link.h"

namespace vchip::siwx917 {

class VcoreLink final : public CoreLink {
 public:
  VcoreLink();
  ~VcoreLink() override;
  VcoreLink(const VcoreLink &) = delete;
  VcoreLink &operator=(const VcoreLink &) = delete;

  uint64_t now_ns() const override;
  EventId schedule_at(uint64_t at_ns, std::function<void()> fn) override;
  void cancel(EventId id) override;
  void raise_irq(unsigned line) override;

 private:
  struct Pending;
  static void run(void *context);
  std::map<EventId, std::unique_ptr<Pending>> pending_;
};

// Keeps the core's clock (and so its cycle counter) at the tree's SoC clock:
// sets it now and after every change of the tree. Call once per chip, after
// vcore_reset.
void drive_core_clock(ClockTree &clocks);

}  // namespace vchip::siwx917
