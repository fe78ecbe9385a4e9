// The virtual core's timed events: a binary min-heap on (time, sequence)
// over a table of event slots, so that scheduling, cancelling and running
// an event allocate nothing once the table has grown to the most events
// pending at once.
//
// Trade-offs: a balanced tree (the obvious ordered container) allocates a
// node per event and chases pointers on every look at the earliest one; a
// timing wheel would need a fixed horizon and a granularity, where events
// here range from nanoseconds (a UART byte) to hours. The heap keeps the
// earliest event at the front (one load), orders ties by the sequence in
// which they were scheduled (so runs stay deterministic), and costs
// O(log n) for a schedule, a cancel or a pop, with n the few tens of events
// pending at most.
//
// An id names its slot directly: the slot is the id's low bits under the
// table's mask. A new id is the next count after the last one whose slot is
// free, so ids still run up one by one while few events are pending and are
// not reused before the 32-bit count wraps; a slot remembers the id it
// holds, so cancelling an event that already ran (a stale id) finds nothing.
// Doubling the table keeps every pending id's slot distinct (distinct low
// bits stay distinct with one bit more).
//
// One event lives beside the heap: the one that moves most, SysTick's,
// which the idle core moves at every tickless sleep. A move is then two
// stores instead of a walk through the heap, and the heap's own events do
// not order against it at every schedule. It takes its sequence from the
// same count, so it orders with the others exactly as one of them would.
//
// Not thread-safe: only the running context touches it (see core_state.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vcore.h"

namespace vcore_sim {

struct Event {
  vcore_event_id id;
  vcore_event_fn fn;
  void *context;
};

class EventQueue {
 public:
  static constexpr uint64_t kNever = UINT64_MAX;

  EventQueue();

  bool empty() const { return heap_.empty() && !fixed_.pending; }
  // The earliest event's time, kNever when none is pending.
  // Every simulation point asks: a field of its own, not a look through the
  // heap's storage.
  uint64_t next_ns() const { return front_ns_; }
  // The earliest time among the events other than the fixed one, kNever
  // when none.
  uint64_t next_ns_in_heap() const { return heap_.empty() ? kNever : heap_[0].at_ns; }

  vcore_event_id schedule(uint64_t at_ns, vcore_event_fn fn, void *context);
  // True when the event was still pending.
  bool cancel(vcore_event_id id);
  // Moves a pending event to `at_ns`, keeping its id: it then orders as if
  // it had been scheduled now (after the events already due at that time).
  // The same as a cancel and a schedule without the slot search and the
  // second walk through the heap. False when the event is not pending.
  bool reschedule(vcore_event_id id, uint64_t at_ns);
  // Removes the earliest event if it is due at or before `now_ns` (its id
  // is 0 for the fixed event).
  bool pop_due(uint64_t now_ns, Event *event);
  void clear();

  // The fixed event: schedules it at `at_ns`, or moves it there when
  // pending (ordered then as if scheduled now, as reschedule does).
  void set_fixed(uint64_t at_ns, vcore_event_fn fn, void *context);
  void cancel_fixed();
  bool fixed_pending() const { return fixed_.pending; }

 private:
  struct Entry {
    uint64_t at_ns;
    uint64_t sequence;
    uint32_t slot;
  };
  struct Slot {
    vcore_event_id id = 0;  // 0: free
    uint32_t heap_index = 0;
    vcore_event_fn fn = nullptr;
    void *context = nullptr;
  };

  static bool before(const Entry &a, const Entry &b) {
    return a.at_ns != b.at_ns ? a.at_ns < b.at_ns : a.sequence < b.sequence;
  }
  void grow();
  void place(uint32_t index, const Entry &entry);
  void sift_up(uint32_t index, Entry entry);
  void sift_down(uint32_t index, Entry entry);
  void remove_at(uint32_t index);
  void front_changed() {
    const uint64_t heap_ns = next_ns_in_heap();
    front_ns_ = fixed_.pending && fixed_.entry.at_ns < heap_ns ? fixed_.entry.at_ns : heap_ns;
  }

  std::vector<Entry> heap_;
  std::vector<Slot> slots_;  // a power of two in size
  uint32_t mask_ = 0;
  vcore_event_id last_id_ = 0;
  uint64_t sequence_ = 0;
  uint64_t front_ns_ = kNever;  // the earliest event's time
  struct Fixed {
    bool pending = false;
    Entry entry{};  // its slot unused
    vcore_event_fn fn = nullptr;
    void *context = nullptr;
  } fixed_;
};

}  // namespace vcore_sim
