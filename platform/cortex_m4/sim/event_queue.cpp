/*
 * Pending events live in a vector kept as a binary heap, and a table of slots leads from an id to
 * its event's place in that heap. Each heap entry names its slot and each taken slot holds its
 * entry's index, so the sifts move entries only through place(), which writes both. Scheduling,
 * moving and setting the fixed event draw on one sequence count, which settles equal times.
 * Whatever may change the earliest event ends in front_changed(), since pop_due() tests that
 * cached time first.
 */
#include "event_queue.h"

namespace vcore_sim {

namespace {
// Must be a power of two: the mask is this minus one and selects an id's low bits.
constexpr uint32_t kInitialSlots = 64;
}  // namespace

EventQueue::EventQueue() : slots_(kInitialSlots), mask_(kInitialSlots - 1) { heap_.reserve(kInitialSlots); }

vcore_event_id EventQueue::schedule(uint64_t at_ns, vcore_event_fn fn, void *context) {
  // With 64 slots the 33rd pending event doubles the table first, as 33 * 2 exceeds 64.
  if ((heap_.size() + 1) * 2 > slots_.size()) grow();
  // At most half the slots are taken: a free one comes within a few counts.
  vcore_event_id id = last_id_;
  do {
    // Zero marks a free slot, so the count skips it when it wraps.
    if (++id == 0) id = 1;
  } while (slots_[id & mask_].id != 0);
  last_id_ = id;
  const uint32_t slot = id & mask_;
  slots_[slot].id = id;
  slots_[slot].fn = fn;
  slots_[slot].context = context;
  // Only makes room: sift_up() never reads this entry before overwriting it.
  heap_.push_back(Entry{});
  sift_up(static_cast<uint32_t>(heap_.size() - 1), Entry{at_ns, sequence_++, slot});
  front_changed();
  return id;
}

bool EventQueue::cancel(vcore_event_id id) {
  if (id == 0) return false;
  const Slot &slot = slots_[id & mask_];
  // Ids 5 and 69 share slot 5 of 64, so the whole id must match.
  if (slot.id != id) return false;
  remove_at(slot.heap_index);
  return true;
}

bool EventQueue::reschedule(vcore_event_id id, uint64_t at_ns) {
  if (id == 0) return false;
  const Slot &slot = slots_[id & mask_];
  if (slot.id != id) return false;
  const uint32_t index = slot.heap_index;
  const Entry moved{at_ns, sequence_++, heap_[index].slot};
  // Up when it now goes before its parent, else down to its place.
  if (index > 0 && before(moved, heap_[(index - 1) / 2]))
    sift_up(index, moved);
  else
    sift_down(index, moved);
  front_changed();
  return true;
}

bool EventQueue::pop_due(uint64_t now_ns, Event *event) {
  if (front_ns_ > now_ns) return false;
  if (fixed_.pending && (heap_.empty() || before(fixed_.entry, heap_[0]))) {
    if (fixed_.entry.at_ns > now_ns) return false;
    *event = Event{0, fixed_.fn, fixed_.context};
    fixed_.pending = false;
    front_changed();
    return true;
  }
  if (heap_.empty()) return false;
  const Slot &slot = slots_[heap_[0].slot];
  *event = Event{slot.id, slot.fn, slot.context};
  // Zeroes the slot's id, hence the copy into *event beforehand.
  remove_at(0);
  return true;
}

void EventQueue::set_fixed(uint64_t at_ns, vcore_event_fn fn, void *context) {
  fixed_.pending = true;
  fixed_.entry = Entry{at_ns, sequence_++, 0};
  fixed_.fn = fn;
  fixed_.context = context;
  front_changed();
}

void EventQueue::cancel_fixed() {
  fixed_.pending = false;
  front_changed();
}

void EventQueue::clear() {
  for (const Entry &entry : heap_) slots_[entry.slot] = Slot{};
  heap_.clear();
  fixed_ = Fixed{};
  last_id_ = 0;
  sequence_ = 0;
  front_changed();
}

// Doubles the table; each pending event moves to the slot its id names
// under the wider mask.
void EventQueue::grow() {
  std::vector<Slot> wider(slots_.size() * 2);
  const uint32_t mask = static_cast<uint32_t>(wider.size() - 1);
  for (Entry &entry : heap_) {
    const Slot &old = slots_[entry.slot];
    // Under mask 127 instead of 63, id 69 moves from slot 5 to slot 69. The heap order stays, so
    // the copied heap_index remains right.
    entry.slot = old.id & mask;
    wider[entry.slot] = old;
  }
  slots_.swap(wider);
  mask_ = mask;
  heap_.reserve(slots_.size() / 2);
}

void EventQueue::place(uint32_t index, const Entry &entry) {
  heap_[index] = entry;
  slots_[entry.slot].heap_index = index;
}

void EventQueue::sift_up(uint32_t index, Entry entry) {
  while (index > 0) {
    const uint32_t parent = (index - 1) / 2;
    if (!before(entry, heap_[parent])) break;
    // The parent drops into the hole; the carried entry is written once, at the end.
    place(index, heap_[parent]);
    index = parent;
  }
  place(index, entry);
}

void EventQueue::sift_down(uint32_t index, Entry entry) {
  const uint32_t size = static_cast<uint32_t>(heap_.size());
  for (;;) {
    uint32_t child = 2 * index + 1;
    if (child >= size) break;
    // The earlier child must rise, or it would end up below its later sibling.
    if (child + 1 < size && before(heap_[child + 1], heap_[child])) child++;
    if (!before(heap_[child], entry)) break;
    place(index, heap_[child]);
    index = child;
  }
  place(index, entry);
}

void EventQueue::remove_at(uint32_t index) {
  slots_[heap_[index].slot].id = 0;
  const Entry last = heap_.back();
  heap_.pop_back();
  // False when the removed entry was itself the last: the pop has already dropped it.
  if (index < heap_.size()) {
    // The last entry fills the hole, then moves up or down to its place.
    if (index > 0 && before(last, heap_[(index - 1) / 2]))
      sift_up(index, last);
    else
      sift_down(index, last);
  }
  front_changed();
}

}  // namespace vcore_sim
