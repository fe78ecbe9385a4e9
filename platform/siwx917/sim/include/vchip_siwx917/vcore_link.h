// The models' CoreLink on the virtual Cortex-M4 core (vcore.h): virtual
// time, timed events and NVIC pending bits of the running simulation.
//
// Each model event is a record holding its function, passed to the core as
// the event's context. Records live in a table that grows to the most
// events pending at once and are reused through a free list, so that
// scheduling, running and cancelling a model event allocate nothing once
// the table has grown (the function object itself is the caller's: a
// lambda of a pointer or two is held in place). An id names its record by
// the low half and the record's use count by the high half, so an id of an
// event that already ran or was cancelled is found stale even when its
// record holds another event. Trade-off: records are never given back
// before the link goes; the table is as large as the busiest moment, a few
// tens of records. A record is free before its function runs, so the
// function may schedule events and cancel any id, its own included.
//
// Like vcore.h itself: call only from the running simulation context (model
// code, firmware, device events) or, before vcore_run, from the host thread
// that sets the chip up. Outside input from other host threads goes through
// vcore_inbox_post.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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

  // The event records held, free or not: the most model events pending at
  // once so far. Not thread-safe, interrupt-safe (as the calls above).
  size_t records() const { return slots_.size(); }

 private:
  struct Slot;
  static void run(void *context);
  Slot *take_slot();
  void release(Slot *slot);

  std::vector<std::unique_ptr<Slot>> slots_;  // by the low half of an id
  Slot *free_ = nullptr;                      // free records, last freed first
};

// Keeps the core's clock (and so its cycle counter) at the tree's SoC clock:
// sets it now and after every change of the tree. Call once per chip, after
// vcore_reset.
void drive_core_clock(ClockTree &clocks);

}  // namespace vchip::siwx917
