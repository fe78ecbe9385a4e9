/*
 * Runs timed events on a clock that moves only as its caller advances it. The queue is ordered by
 * time and then by id, and ids grow, so events due at one instant run in the order they were
 * scheduled. An id alone cannot find its queue entry, so when_ keeps its time; the two tables must
 * change together.
 */
#include "vchip_siwx917/manual_core.h"

namespace vchip::siwx917 {

CoreLink::EventId ManualCore::schedule_at(uint64_t at_ns, std::function<void()> fn) {
  // A time in the past becomes now, so that the clock cannot run backwards: at 500, a request for
  // 300 runs at 500.
  if (at_ns < now_) at_ns = now_;
  EventId id = next_id_++;
  queue_.emplace(std::make_pair(at_ns, id), std::move(fn));
  when_[id] = at_ns;
  return id;
}

void ManualCore::cancel(EventId id) {
  auto it = when_.find(id);
  if (it == when_.end()) return;
  queue_.erase({it->second, id});
  when_.erase(it);
}

void ManualCore::raise_irq(unsigned line) {
  pending_.insert(line);
  counts_[line]++;
}

void ManualCore::advance_to(uint64_t t_ns) {
  while (!queue_.empty() && queue_.begin()->first.first <= t_ns) {
    // The event leaves both tables and the clock is set before its function runs, so the function
    // may schedule or cancel, even its own id; what it adds up to t_ns runs in this same loop.
    auto node = queue_.extract(queue_.begin());
    when_.erase(node.key().second);
    now_ = node.key().first;
    ++events_run_;
    node.mapped()();
  }
  if (t_ns > now_) now_ = t_ns;
}

void ManualCore::run_until_idle(uint64_t limit_ns) {
  while (!queue_.empty() && queue_.begin()->first.first <= limit_ns) advance_to(queue_.begin()->first.first);
}

bool ManualCore::take_irq(unsigned line) { return pending_.erase(line) != 0; }

unsigned ManualCore::irq_count(unsigned line) const {
  auto it = counts_.find(line);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace vchip::siwx917
