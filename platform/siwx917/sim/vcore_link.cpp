#include "vchip_siwx917/vcore_link.h"

#include "vcore.h"

namespace vchip::siwx917 {

// A model event's record: its function until it runs or is cancelled. The
// record stays at its address for the link's life (the core holds it as the
// event's context) and is reused by later events once free.
struct VcoreLink::Slot {
  VcoreLink *link;
  uint32_t index;           // in slots_
  uint32_t uses = 0;        // events this record has held, the id's high half
  EventId id = kNoEvent;    // the event it holds; kNoEvent when free
  vcore_event_id core_id = 0;
  std::function<void()> fn;
  Slot *next_free = nullptr;
};

VcoreLink::VcoreLink() = default;

VcoreLink::~VcoreLink() {
  for (const auto &slot : slots_) {
    if (slot->id != kNoEvent) vcore_event_cancel(slot->core_id);
  }
}

uint64_t VcoreLink::now_ns() const { return vcore_now_ns(); }

VcoreLink::Slot *VcoreLink::take_slot() {
  if (free_ == nullptr) {
    slots_.push_back(std::make_unique<Slot>());
    Slot *slot = slots_.back().get();
    slot->link = this;
    slot->index = static_cast<uint32_t>(slots_.size() - 1);
    return slot;
  }
  Slot *slot = free_;
  free_ = slot->next_free;
  slot->next_free = nullptr;
  return slot;
}

void VcoreLink::release(Slot *slot) {
  slot->id = kNoEvent;
  slot->core_id = 0;
  slot->fn = nullptr;
  slot->next_free = free_;
  free_ = slot;
}

CoreLink::EventId VcoreLink::schedule_at(uint64_t at_ns, std::function<void()> fn) {
  Slot *slot = take_slot();
  // A new use count per event, so that an id of an event that ran or was
  // cancelled no longer matches once its record holds another; never 0, so
  // that no id is kNoEvent.
  if (++slot->uses == 0) slot->uses = 1;
  slot->id = (static_cast<EventId>(slot->uses) << 32) | slot->index;
  slot->fn = std::move(fn);
  slot->core_id = vcore_event_at(at_ns, &VcoreLink::run, slot);
  return slot->id;
}

void VcoreLink::run(void *context) {
  auto *slot = static_cast<Slot *>(context);
  // The record is free before the function runs: it may schedule events
  // (which may take this record) and cancel its own id (found stale).
  std::function<void()> fn = std::move(slot->fn);
  slot->link->release(slot);
  fn();
}

void VcoreLink::cancel(EventId id) {
  if (id == kNoEvent) return;
  const uint64_t index = id & 0xFFFFFFFFu;
  if (index >= slots_.size()) return;
  Slot *slot = slots_[index].get();
  if (slot->id != id) return;
  vcore_event_cancel(slot->core_id);
  release(slot);
}

void VcoreLink::raise_irq(unsigned line) { vcore_irq_set_pending(line); }

void drive_core_clock(ClockTree &clocks) {
  vcore_set_core_clock_hz(clocks.soc_clock_hz());
  clocks.add_listener([&clocks] { vcore_set_core_clock_hz(clocks.soc_clock_hz()); });
}

}  // namespace vchip::siwx917
