/*
 * Carries a single simulated link between the advertising peripheral and a CentralEndpoint, in
 * simulated time. connect() books on_connect(), which brings the link up and starts a chain of
 * connection events; on_event() moves PDUs both ways and books its successor. One event id serves
 * the pending request and the chain, so at most one timed event is outstanding. An established
 * link ends through end_link(), whichever side or time-out causes it.
 */
#include "world/ble_air.h"

#include "vcore.h"

namespace world::ble {
namespace {

constexpr uint64_t kNsPerUnit1250 = 1250000u;    // connection interval units
constexpr uint64_t kNsPerUnit625 = 625000u;      // advertising interval units
constexpr uint64_t kNsPerUnit10ms = 10000000u;   // supervision time-out units
constexpr uint8_t kReasonSupervisionTimeout = 0x08;

}  // namespace

Air::Air(AirConfig config) : config_(config) { nwp_ble_sim_set_air(this); }

// The booked event carries `this`, so it has to be cancelled before the object goes.
Air::~Air() {
  if (event_id_ != 0) vcore_event_cancel(event_id_);
  nwp_ble_sim_set_air(nullptr);
}

std::optional<AdvertisingReport> Air::scan() const {
  if (!advertising_.on || out_of_range_) return std::nullopt;
  AdvertisingReport report;
  report.address = advertising_.address;
  report.data = advertising_.data;
  report.scan_response = advertising_.scan_response;
  report.interval_min = advertising_.interval_min;
  report.interval_max = advertising_.interval_max;
  return report;
}

// True means that the request is booked, not that a link exists: central_ is taken from here on,
// while up_ stays false until on_connect(). With an interval_max of 160 the wait is 160 * 625 us =
// 100 ms.
bool Air::connect(CentralEndpoint &central, const NwpBleConnectRequest &request) {
  if (!advertising_.on || central_ != nullptr) return false;
  central_ = &central;
  request_ = request;
  // The request goes out in the advertiser's next advertising event.
  const uint64_t wait = uint64_t{advertising_.interval_max} * kNsPerUnit625;
  event_id_ = vcore_event_after(wait, on_connect, this);
  return true;
}

void Air::on_connect(void *context) {
  Air *air = static_cast<Air *>(context);
  air->event_id_ = 0;
  CentralEndpoint *central = air->central_;
  if (central == nullptr) return;
  if (!nwp_ble_sim_connect(air->request_)) {
    // Freed before the callback, so the air can take another request by the time the central hears
    // of the failure.
    air->central_ = nullptr;
    central->link_changed(false, 0x3E);  // connection failed to be established
    return;
  }
  air->up_ = true;
  air->interval_ = air->request_.interval;
  air->timeout_ = air->request_.timeout;
  air->events_ = air->packets_to_central_ = air->packets_to_peripheral_ = 0;
  air->silent_since_ns_ = 0;
  central->link_changed(true, 0);
  air->schedule_event();
}

void Air::schedule_event() { event_id_ = vcore_event_after(uint64_t{interval_} * kNsPerUnit1250, on_event, this); }

void Air::on_event(void *context) {
  Air *air = static_cast<Air *>(context);
  air->event_id_ = 0;
  if (!air->up_ || air->central_ == nullptr) return;
  if (air->out_of_range_) {
    // Silence is measured only at connection events, so the link drops at the first event at or
    // past the limit. A timeout_ of 100 is 1 s. Until then no PDU moves, and the central's queue
    // stays as it is.
    if (vcore_now_ns() - air->silent_since_ns_ >= uint64_t{air->timeout_} * kNsPerUnit10ms) {
      air->end_link(kReasonSupervisionTimeout, true);
      return;
    }
    air->schedule_event();
    return;
  }
  ++air->events_;
  const size_t budget = air->config_.packets_per_event;
  const auto packets = [](const BleAirPdu &pdu) { return nwp_ble_sim_packets(pdu); };
  std::vector<BleAirPdu> to_peripheral = air->central_->take_outgoing(budget, packets);
  // A PDU is counted in full in the event that completes it, though its earlier packets may have
  // used up the budget of events before.
  for (const BleAirPdu &pdu : to_peripheral) air->packets_to_peripheral_ += nwp_ble_sim_packets(pdu);
  std::vector<BleAirPdu> to_central = nwp_ble_sim_connection_event(to_peripheral, budget);
  // The peripheral may have ended the link in this event (parameters it
  // cannot run, a failed encryption).
  if (!air->up_) return;
  for (const BleAirPdu &pdu : to_peripheral) {
    if (!pdu.control) continue;
    if (pdu.ll.op == BleLlControl::Op::TerminateInd) {
      // The central's LL_TERMINATE_IND ends the link for both ends (the
      // peripheral has taken it in this event).
      air->end_link(pdu.ll.error, false);
      return;
    }
    // Parameters the central set, and the peripheral took, take effect
    // from the next event on.
    if (pdu.ll.op == BleLlControl::Op::ConnUpdateInd) {
      air->interval_ = pdu.ll.interval;
      air->timeout_ = pdu.ll.timeout;
    }
  }
  for (const BleAirPdu &pdu : to_central) air->packets_to_central_ += nwp_ble_sim_packets(pdu);
  CentralEndpoint *central = air->central_;
  if (!to_central.empty()) central->receive(to_central);
  // receive() can end the link from inside, for instance when the central disconnects; booking
  // another event then would keep a dead link running.
  if (air->up_ && air->central_ == central) air->schedule_event();
}

void Air::terminate(uint8_t reason) {
  if (!up_) return;
  end_link(reason, true);
}

// All link state is cleared and the event cancelled before either side is told, so the callbacks
// find the air free. tell_peripheral is false where the peripheral ended the link itself or has
// already taken the central's terminate PDU.
void Air::end_link(uint8_t reason, bool tell_peripheral) {
  CentralEndpoint *central = central_;
  up_ = false;
  central_ = nullptr;
  if (event_id_ != 0) vcore_event_cancel(event_id_);
  event_id_ = 0;
  if (tell_peripheral) nwp_ble_sim_link_lost(reason);
  if (central != nullptr) central->link_changed(false, reason);
}

void Air::set_out_of_range(bool out_of_range) {
  // Only the step from in range to out of range starts the clock; a repeated `true` does not
  // extend the supervision time-out.
  if (out_of_range && !out_of_range_) silent_since_ns_ = vcore_now_ns();
  out_of_range_ = out_of_range;
}

void Air::advertising_changed(const NwpBleAdvertising &advertising) { advertising_ = advertising; }

void Air::peripheral_terminated(uint8_t reason) {
  if (!up_) return;
  end_link(reason, false);
}

}  // namespace world::ble
