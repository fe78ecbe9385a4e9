#include "vchip_siwx917/vcore_link.h"

#include "vcore.h"

namespace vchip::siwx917 {

struct VcoreLink::Pending {
  VcoreLink *link;
  EventId id;
  std::function<void()> fn;
};

VcoreLink::VcoreLink() = default;

VcoreLink::~VcoreLink() {
  for (auto &[id, p] : pending_) vcore_event_cancel(static_cast<vcore_event_id>(id));
}

uint64_t VcoreLink::now_ns() const { return vcore_now_ns(); }

CoreLink::EventId VcoreLink::schedule_at(uint64_t at_ns, std::function<void()> fn) {
  auto p = std::make_unique<Pending>(Pending{this, kNoEvent, std::move(fn)});
  Pending *raw = p.get();
  EventId id = vcore_event_at(at_ns, &VcoreLink::run, raw);
  raw->id = id;
  pending_.emplace(id, std::move(p));
  return id;
}

void VcoreLink::run(void *context) {
  auto *p = static_cast<Pending *>(context);
  VcoreLink *link = p->link;
  auto it = link->pending_.find(p->id);
  std::function<void()> fn = std::move(p->fn);
  link->pending_.erase(it);  // frees p
  fn();
}

void VcoreLink::cancel(EventId id) {
  auto it = pending_.find(id);
  if (it == pending_.end()) return;
  vcore_event_cancel(static_cast<vcore_event_id>(id));
  pending_.erase(it);
}

void VcoreLink::raise_irq(unsigned line) { vcore_irq_set_pending(line); }

void drive_core_clock(ClockTree &clocks) {
  vcore_set_core_clock_hz(clocks.soc_clock_hz());
  clocks.add_listener([&clocks] { vcore_set_core_clock_hz(clocks.soc_clock_hz()); });
}

}  // namespace vchip::siwx917
