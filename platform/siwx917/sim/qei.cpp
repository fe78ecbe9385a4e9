/*
 * Decodes two phase inputs into a 16-bit position and into start, stop and position-change
 * interrupts. set_phases() turns new levels into a step forward or back, and phase_edge() updates
 * position and status, then pushes back the timed event that calls stop() when no further edge
 * comes. Edges, the stop event and register writes all change the same status and mask, so each
 * path ends in update_irq().
 */
#include "vchip_siwx917/qei.h"

#include "siwx917_regs.h"

namespace vchip::siwx917 {

// Names an edge by the lower of the two phases it joins, so phase_ must still hold the place
// before the step. Stepping back from phase 0 gives (0 + 3) & 3 = 3, the same edge as stepping
// forward from 3, and the only one X1 counts; X2 counts those with lower phase 0 or 2.
bool Qei::counts(bool forward) const {
  // The edge between phase p and p + 1 counts the same way in both
  // directions, so turning back undoes exactly what turning forward did.
  unsigned lower = forward ? phase_ : (phase_ + 3u) & 3u;
  switch (init_ & SIWX917_QEI_INIT_MODE_Msk) {
    case SIWX917_QEI_MODE_X4: return true;
    case SIWX917_QEI_MODE_X2: return (lower & 1u) == 0;
    case SIWX917_QEI_MODE_X1: return lower == 3u;
    default: return false;
  }
}

namespace {
// Place of the levels (A, B) in the forward cycle 11, 01, 00, 10.
unsigned phase_of(bool a, bool b) {
  if (a && b) return 0;
  if (!a && b) return 1;
  if (!a && !b) return 2;
  return 3;
}
}  // namespace

void Qei::set_phases(bool a, bool b) {
  const unsigned now = phase_of(a, b);
  // The difference modulo four gives the direction across the wrap: from 3 to 0 it is 1, a step
  // forward; from 0 to 3 it is 3, a step back.
  switch ((now - phase_) & 3u) {
    case 1: phase_edge(true); break;
    case 3: phase_edge(false); break;
    default: break;  // no change, or both phases at once: nothing to count
  }
  // After a jump of two places this alone moves phase_, so that the next step is judged from the
  // true place.
  phase_ = now;
}

// The place in the cycle follows the inputs whether or not the block counts.
void Qei::phase_edge(bool forward) {
  const bool counted = counts(forward);
  phase_ = forward ? (phase_ + 1u) & 3u : (phase_ + 3u) & 3u;
  if (!clocked_() || (init_ & SIWX917_QEI_INIT_MODE_Msk) == SIWX917_QEI_MODE_OFF) return;
  // moving_ stays set until stop() clears it, so a start is flagged once per movement, not at each
  // edge.
  if (!moving_) {
    moving_ = true;
    if (start_detect_ & 1u) status_ |= SIWX917_QEI_INT_BEGIN;
  }
  if (counted) {
    // The cast wraps the position at 16 bits: one step back from 0 gives 65535.
    position_ = static_cast<uint16_t>(position_ + (forward ? 1 : -1));
    status_ |= SIWX917_QEI_INT_POS_CHANGE;
  }
  // Edges the mode does not count still show movement, so they put off the stop as well.
  last_edge_ns_ = core_.now_ns();
  arm_stop();
  update_irq();
}

// Cancels before scheduling, so at most one stop event is pending. The time runs from the last
// edge, not from this call: with an edge at 1000 us and a timeout of 500 us, a control write at
// 1200 us still leaves the stop due at 1500 us.
void Qei::arm_stop() {
  if (stop_event_ != CoreLink::kNoEvent) core_.cancel(stop_event_);
  stop_event_ = CoreLink::kNoEvent;
  if (!moving_ || !(ctrl_ & SIWX917_QEI_CTRL_MOTION) || !(stop_detect_ & 1u)) return;
  stop_event_ = core_.schedule_at(last_edge_ns_ + uint64_t{stop_timeout_us_} * 1000u, [this] { stop(); });
}

void Qei::stop() {
  // The event has already run, so its id is dropped to keep arm_stop() from cancelling it later.
  stop_event_ = CoreLink::kNoEvent;
  moving_ = false;
  status_ |= SIWX917_QEI_INT_STOP;
  update_irq();
}

// Raises the line only when an unmasked status bit becomes pending that was not so at the last
// call. A bit left pending raises nothing more; once acknowledged or masked it drops out of
// raised_ and can raise the line again.
void Qei::update_irq() {
  uint32_t pending = status_ & ~mask_;
  if (pending & ~raised_) core_.raise_irq(SIWX917_IRQ_QEI);
  raised_ = pending;
}

uint32_t Qei::read32(uint32_t offset) {
  if (!clocked_()) return 0;
  switch (offset) {
    case SIWX917_QEI_CTRL_OFF:
    case SIWX917_QEI_CTRL_SET_OFF:
    case SIWX917_QEI_CTRL_RESET_OFF: return ctrl_;
    case SIWX917_QEI_INIT_OFF: return init_;
    case SIWX917_QEI_POSITION_OFF: return position_;
    case SIWX917_QEI_INT_STATUS_OFF: return status_;
    case SIWX917_QEI_INT_MASK_OFF:
    case SIWX917_QEI_INT_UNMASK_OFF: return mask_;
    case SIWX917_QEI_FILTER_OFF: return filter_;
    case SIWX917_QEI_STOP_TIMEOUT_OFF: return stop_timeout_us_;
    case SIWX917_QEI_STOP_DETECT_OFF: return stop_detect_;
    case SIWX917_QEI_START_DETECT_OFF: return start_detect_;
    default: return 0;
  }
}

void Qei::write32(uint32_t offset, uint32_t value) {
  if (!clocked_()) return;
  switch (offset) {
    case SIWX917_QEI_CTRL_SET_OFF:
      ctrl_ |= value;
      arm_stop();
      break;
    case SIWX917_QEI_CTRL_RESET_OFF:
      ctrl_ &= ~value;
      arm_stop();
      break;
    case SIWX917_QEI_INIT_OFF: init_ = value; break;
    case SIWX917_QEI_POSITION_OFF: position_ = static_cast<uint16_t>(value); break;
    case SIWX917_QEI_INT_ACK_OFF: status_ &= ~value; break;
    case SIWX917_QEI_INT_MASK_OFF: mask_ |= value; break;
    case SIWX917_QEI_INT_UNMASK_OFF: mask_ &= ~value; break;
    case SIWX917_QEI_FILTER_OFF: filter_ = value; break;
    // This and the detect settings below do not move an event already scheduled; they count when
    // arm_stop() next runs.
    case SIWX917_QEI_STOP_TIMEOUT_OFF: stop_timeout_us_ = value; break;
    case SIWX917_QEI_STOP_DETECT_OFF: stop_detect_ = value; break;
    case SIWX917_QEI_START_DETECT_OFF: start_detect_ = value; break;
    default: break;
  }
  update_irq();
}

}  // namespace vchip::siwx917
