// A CoreLink driven by hand: time moves only when the owner advances it, and
// raised interrupt lines are only recorded. For unit tests of the models and
// of code that runs against them without the virtual core.
//
// All calls: not thread-safe; interrupt-safe (there are no real interrupts
// here: raised lines are only recorded).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "vchip_siwx917/core_link.h"

namespace vchip::siwx917 {

class ManualCore final : public CoreLink {
 public:
  uint64_t now_ns() const override { return now_; }
  EventId schedule_at(uint64_t at_ns, std::function<void()> fn) override;
  void cancel(EventId id) override;
  void raise_irq(unsigned line) override;

  // Runs every event due up to `t_ns` in time order (events scheduled while
  // running are run too if due), then sets the time to `t_ns`.
  void advance_to(uint64_t t_ns);
  void advance_by(uint64_t dt_ns) { advance_to(now_ + dt_ns); }
  // Runs events until none is left or `limit_ns` is reached.
  void run_until_idle(uint64_t limit_ns = UINT64_MAX);
  bool has_events() const { return !queue_.empty(); }
  // Events run since construction.
  uint64_t events_run() const { return events_run_; }

  // Lines raised since they were last taken.
  bool irq_pending(unsigned line) const { return pending_.count(line) != 0; }
  // Returns whether `line` was pending and clears it.
  bool take_irq(unsigned line);
  // Total raises of a line since construction.
  unsigned irq_count(unsigned line) const;

 private:
  uint64_t now_ = 0;
  uint64_t events_run_ = 0;
  EventId next_id_ = 1;
  // Ordered by (time, id): equal times run in scheduling order.
  std::map<std::pair<uint64_t, EventId>, std::function<void()>> queue_;
  std::map<EventId, uint64_t> when_;
  std::set<unsigned> pending_;
  std::map<unsigned, unsigned> counts_;
};

}  // namespace vchip::siwx917
