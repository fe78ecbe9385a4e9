// The mailbox from the network processor to the driver: answers, events and
// received frames, each kind in arrival order, announced on the interrupt
// line.
#include "nwp_core.h"
#include "vcore.h"

// Holds three independent FIFO queues in one static mailbox. Each successful post appends a copy
// and then sets the interrupt pending; the take functions remove the oldest entry and return false
// on an empty queue. Order is kept within a queue, not between queues.
NwpMailbox &nwp_mailbox() {
  static NwpMailbox mailbox;
  return mailbox;
}

namespace {

void raise_line() { vcore_irq_set_pending(kNwpIrqLine); }

template <typename T>
bool take(std::deque<T> &queue, T *out) {
  // Leaves `out` untouched when nothing waits.
  if (queue.empty()) return false;
  *out = std::move(queue.front());
  queue.pop_front();
  return true;
}

}  // namespace

void nwp_post_answer(const NwpAnswer &answer) {
  nwp_mailbox().answers.push_back(answer);
  raise_line();
}

void nwp_post_event(const NwpEvent &event) {
  nwp_mailbox().events.push_back(event);
  raise_line();
}

bool nwp_post_frame(const uint8_t *frame, size_t length) {
  NwpMailbox &mailbox = nwp_mailbox();
  // Only frames are bounded. With a limit of 32, a frame arriving while 32 wait is dropped, and
  // the line is not raised for it.
  if (mailbox.frames.size() >= nwp_core().config.rx_queue_frames) return false;
  mailbox.frames.emplace_back(frame, frame + length);
  raise_line();
  return true;
}

bool nwp_take_answer(NwpAnswer *answer) { return take(nwp_mailbox().answers, answer); }

bool nwp_take_event(NwpEvent *event) { return take(nwp_mailbox().events, event); }

bool nwp_take_frame(uint8_t *out, uint16_t *length) {
  // Taken into a local first, so `out` and `length` are written only when there was a frame.
  std::vector<uint8_t> frame;
  if (!take(nwp_mailbox().frames, &frame)) return false;
  std::copy(frame.begin(), frame.end(), out);
  *length = static_cast<uint16_t>(frame.size());
  return true;
}

bool nwp_answers_or_frames_waiting() {
  const NwpMailbox &mailbox = nwp_mailbox();
  return !mailbox.answers.empty() || !mailbox.frames.empty();
}

bool nwp_events_waiting() { return !nwp_mailbox().events.empty(); }
