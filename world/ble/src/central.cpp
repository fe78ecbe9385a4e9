// The central's link, its queue of operations and its ATT client.
#include <algorithm>
#include <cstring>

#include "vcore.h"
#include "world/ble_central.h"

namespace world::ble {
namespace {

enum : uint8_t {
  kErrorRsp = 0x01,
  kMtuReq = 0x02,
  kMtuRsp = 0x03,
  kReadReq = 0x0A,
  kReadRsp = 0x0B,
  kWriteReq = 0x12,
  kWriteRsp = 0x13,
  kNotification = 0x1B,
  kIndication = 0x1D,
  kConfirmation = 0x1E,
  kWriteCmd = 0x52,
};

// ATT and signalling fields go least significant byte first: 0x1234 is appended as 34 12.
void put16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// There is no bounds check here: callers make sure that b holds at + 2 bytes.
uint16_t get16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A resolvable private address: prand (top bits 01) and its hash under `irk`.
BleAddress make_private(const crypto::U128 &irk, const std::array<uint8_t, 3> &prand) {
  // ah() returns the most significant byte first and the address is stored the other way round, so
  // both halves are reversed: prand[0], with the marker bits, lands in byte 5.
  const std::array<uint8_t, 3> hash = crypto::ah(irk, prand);
  return {hash[2], hash[1], hash[0], prand[2], prand[1], prand[0]};
}

// Repeats the hash over the address's own prand and compares. Addresses of another kind are turned
// away before any AES is done.
bool resolves(const crypto::U128 &irk, const BleDeviceAddress &address) {
  if (address.type != 1 || (address.address[5] & 0xC0) != 0x40) return false;
  const std::array<uint8_t, 3> prand = {address.address[5], address.address[4], address.address[3]};
  const std::array<uint8_t, 3> hash = crypto::ah(irk, prand);
  return hash[0] == address.address[2] && hash[1] == address.address[1] && hash[2] == address.address[0];
}

}  // namespace

// The + 1 gives seed 0 a state of 1; the generator's shifts and XORs would keep a state of 0 at 0.
Central::Central(Air &air, CentralConfig config)
    : air_(air), config_(config), random_state_(config.seed * 0x9E3779B97F4A7C15ull + 1), own_(config.identity) {}

Central::~Central() {
  // These timers carry `this`, so they are cancelled before the object goes.
  for (uint32_t id : confirm_events_) vcore_event_cancel(id);
  if (connected_) air_.terminate();
}

// A xorshift generator: the same seed gives the same bytes in the same order, which keeps runs
// repeatable. An added or removed call changes all values drawn after it.
void Central::random(uint8_t *out, size_t length) {
  for (size_t n = 0; n < length; ++n) {
    random_state_ ^= random_state_ << 13;
    random_state_ ^= random_state_ >> 7;
    random_state_ ^= random_state_ << 17;
    out[n] = static_cast<uint8_t>(random_state_ >> 24);
  }
}

// The peripheral may advertise under its identity address or under a private one, which only the
// bond's key can tie to it.
bool Central::from_bonded_peripheral(const AdvertisingReport &report) const {
  if (!bond_) return false;
  return report.address == bond_->identity || resolves(bond_->irk, report.address);
}

// True means that the request was accepted by the air; connected_ changes later, in
// link_changed(). The interval counts in 1.25 ms and the timeout in 10 ms.
bool Central::connect(uint16_t interval, uint16_t latency, uint16_t timeout) {
  if (connected_) return false;
  if (config_.private_address) {
    std::array<uint8_t, 3> prand;
    random(prand.data(), prand.size());
    // Forces the top bits to 01, the mark of a resolvable private address: 0xFF becomes 0x7F and
    // 0x00 becomes 0x40. A fresh prand is drawn for each attempt, even if the scan below finds
    // nothing.
    prand[0] = static_cast<uint8_t>((prand[0] & 0x3F) | 0x40);
    own_ = {1, make_private(config_.irk, prand)};
  } else {
    own_ = config_.identity;
  }
  const std::optional<AdvertisingReport> report = air_.scan();
  if (!report) return false;
  peer_ = report->address;
  NwpBleConnectRequest request;
  request.central = own_;
  request.interval = interval;
  request.latency = latency;
  request.timeout = timeout;
  request.rssi = config_.rssi;
  return air_.connect(*this, request);
}

void Central::confirm_later(void *context) {
  Central *central = static_cast<Central *>(context);
  // The delay is the same for all these timers, so they fire in the order booked and the front id
  // is the one firing now.
  if (!central->confirm_events_.empty()) central->confirm_events_.erase(central->confirm_events_.begin());
  // A lost link sets the count to zero without cancelling the timers, so one can fire with nothing
  // left to confirm.
  if (central->confirms_due_ == 0) return;
  --central->confirms_due_;
  if (central->connected_) central->send_frame(kBleCidAtt, {kConfirmation});
}

void Central::disconnect() {
  if (connected_) air_.terminate();
}

void Central::link_changed(bool up, uint8_t reason) {
  connected_ = up;
  if (up) {
    // 23 is the ATT default that holds until an exchange on this link. The services are cleared
    // here and not at link loss, so the last discovery can still be read after a disconnect.
    mtu_ = 23;
    encrypted_ = false;
    encryption_failed_ = false;
    services_.clear();
    return;
  }
  disconnect_reason_ = reason;
  encrypted_ = false;
  confirms_due_ = 0;
  outgoing_.clear();
  front_sent_ = 0;
  // What was running or waiting ends with the link.
  pending_.clear();
  if (running_) {
    // The response handler is dropped, not called. The operation counts as failed with ATT error
    // 0, since no code came from the peer.
    running_ = false;
    att_handler_ = nullptr;
    last_ = {false, 0, {}};
  }
  if (smp_.active) {
    smp_ = Smp{};
    pairing_ = {true, false, 0, false};
  }
  enc_ = Encryption{};
}

// Hands over a PDU in the event where its last packet fits; front_sent_ remembers how much of the
// front one has gone. With 4 packets per event, a 10-packet frame leaves front_sent_ at 4, then 8;
// the third event sends the last 2 and has 2 left for the frames behind it.
std::vector<BleAirPdu> Central::take_outgoing(size_t packet_budget,
                                              const std::function<size_t(const BleAirPdu &)> &packets) {
  // A frame longer than what is left of this event goes on in the next.
  std::vector<BleAirPdu> out;
  while (!outgoing_.empty() && packet_budget > 0) {
    const size_t left = packets(outgoing_.front()) - front_sent_;
    if (left > packet_budget) {
      front_sent_ += packet_budget;
      break;
    }
    packet_budget -= left;
    front_sent_ = 0;
    out.push_back(std::move(outgoing_.front()));
    outgoing_.pop_front();
  }
  return out;
}

void Central::receive(const std::vector<BleAirPdu> &pdus) {
  for (const BleAirPdu &pdu : pdus) {
    // Handling an earlier PDU can end the link, and the rest of the batch then belongs to no link.
    if (!connected_) return;
    if (pdu.control) {
      control_in(pdu.ll);
    } else if (pdu.frame.cid == kBleCidAtt) {
      att_in(pdu.frame.payload);
    } else if (pdu.frame.cid == kBleCidSmp) {
      smp_in(pdu.frame.payload);
    } else if (pdu.frame.cid == kBleCidSignal) {
      signal_in(pdu.frame.payload);
    }
  }
}

void Central::signal_in(const Bytes &pdu) {
  // A request is 12 bytes: code, identifier, a two-byte length and four 16-bit parameters.
  if (pdu.size() != 12 || pdu[0] != kBleSignalConnParamRequest) return;
  const uint16_t min_interval = get16(pdu, 4);
  const uint16_t max_interval = get16(pdu, 6);
  const uint16_t latency = get16(pdu, 8);
  const uint16_t timeout = get16(pdu, 10);
  // The supervision time-out must exceed twice the longest silence that latency allows; in units
  // of 10 ms and 1.25 ms that becomes timeout * 4 > (1 + latency) * max_interval. For an interval
  // of 24 and a latency of 4 the right side is 120, so 30 is refused and 31 accepted.
  const bool valid = min_interval >= 6 && min_interval <= max_interval && max_interval <= 3200 && latency <= 499 &&
                     timeout >= 10 && timeout <= 3200 && uint32_t{timeout} * 4 > (1u + latency) * max_interval;
  const bool accept = valid && config_.accept_connection_parameters;
  // Refused requests are recorded too.
  parameter_requests_.push_back({min_interval, max_interval, latency, timeout});
  // The identifier is echoed so the peripheral can match the answer; the result is 0 for accepted,
  // 1 for rejected. It is queued ahead of the update itself.
  Bytes response = {kBleSignalConnParamResponse, pdu[1], 2, 0, static_cast<uint8_t>(accept ? 0 : 1), 0};
  send_frame(kBleCidSignal, std::move(response));
  if (!accept) return;
  // The central's choice: the shortest interval the peripheral allows.
  BleLlControl ind;
  ind.op = BleLlControl::Op::ConnUpdateInd;
  ind.interval = min_interval;
  ind.latency = latency;
  ind.timeout = timeout;
  send_control(ind);
}

void Central::send_frame(uint16_t cid, Bytes payload) {
  BleAirPdu pdu;
  pdu.frame.cid = cid;
  pdu.frame.payload = std::move(payload);
  outgoing_.push_back(std::move(pdu));
}

void Central::send_control(const BleLlControl &control) {
  BleAirPdu pdu;
  pdu.control = true;
  pdu.ll = control;
  outgoing_.push_back(std::move(pdu));
}

void Central::control_in(const BleLlControl &control) {
  switch (control.op) {
    case BleLlControl::Op::FeatureReq: {
      BleLlControl rsp;
      rsp.op = BleLlControl::Op::FeatureRsp;
      // Bit 0 is LE encryption and bit 5 the data length extension; bit 0 of the next byte is the
      // 2M PHY.
      rsp.features[0] = static_cast<uint8_t>(0x01 | (config_.data_length_extension ? 0x20 : 0));
      rsp.features[1] = config_.le_2m ? 0x01 : 0;
      send_control(rsp);
      return;
    }
    case BleLlControl::Op::LengthReq: {
      BleLlControl rsp;
      rsp.op = BleLlControl::Op::LengthRsp;
      // The times follow from the sizes at 1 Mbit/s, with 14 bytes of framing and integrity check:
      // (251 + 14) * 8 = 2120 us and (27 + 14) * 8 = 328 us.
      rsp.max_tx_octets = config_.data_length_extension ? 251 : 27;
      rsp.max_tx_time = config_.data_length_extension ? 2120 : 328;
      send_control(rsp);
      return;
    }
    case BleLlControl::Op::PhyReq: {
      BleLlControl ind;
      ind.op = BleLlControl::Op::PhyUpdateInd;
      // 2M is chosen only if tx_phys is exactly 2; a mask of 3 gives 1M. Both directions get the
      // same PHY.
      const uint8_t phy = config_.le_2m && control.tx_phys == 2 ? 2 : 1;
      ind.tx_phys = phy;
      ind.rx_phys = phy;
      send_control(ind);
      return;
    }
    case BleLlControl::Op::EncRsp:
    case BleLlControl::Op::StartEncReq:
    case BleLlControl::Op::StartEncRsp:
    case BleLlControl::Op::RejectInd:
      encryption_in(control);
      return;
    default:
      return;
  }
}

// With nothing running, the step starts inside this call; otherwise it waits for finish().
void Central::queue(Step step) {
  pending_.push_back(std::move(step));
  run_next();
}

void Central::run_next() {
  while (!running_ && !pending_.empty()) {
    // Taken off the queue before it runs, because a step may finish at once and re-enter
    // run_next() through finish().
    Step step = std::move(pending_.front());
    pending_.pop_front();
    if (!connected_) {
      // Without a link the step is discarded unrun and leaves a failure as the last outcome.
      last_ = {false, 0, {}};
      continue;
    }
    running_ = true;
    step();
  }
}

void Central::finish(Outcome outcome) {
  last_ = std::move(outcome);
  running_ = false;
  // Must come before run_next(), since the next step may install a handler of its own.
  att_handler_ = nullptr;
  run_next();
}

// There is room for one handler, which suits ATT's rule of one outstanding request; steps keep to
// it by not calling finish() before the answer.
void Central::send_att(Bytes pdu, AttHandler handler) {
  att_handler_ = std::move(handler);
  send_frame(kBleCidAtt, std::move(pdu));
}

void Central::att_in(const Bytes &pdu) {
  if (pdu.empty()) return;
  if (pdu[0] == kNotification || pdu[0] == kIndication) {
    // An opcode and a two-byte handle are the least there can be; the value after them may be
    // empty.
    if (pdu.size() < 3) return;
    received_.push_back({get16(pdu, 1), Bytes(pdu.begin() + 3, pdu.end()), pdu[0] == kIndication, vcore_now_ns()});
    if (pdu[0] != kIndication) return;
    if (config_.confirm_delay_ms == 0) {
      send_frame(kBleCidAtt, {kConfirmation});
    } else {
      confirm_events_.push_back(vcore_event_after(uint64_t{config_.confirm_delay_ms} * 1000000u, confirm_later, this));
      ++confirms_due_;
    }
    return;
  }
  if (pdu[0] == kMtuReq) {
    // The peripheral's own ATT client asks: the MTU holds for both ways.
    if (pdu.size() != 3) return;
    Bytes rsp = {kMtuRsp};
    put16(rsp, config_.mtu);
    send_frame(kBleCidAtt, std::move(rsp));
    // The smaller of the two offers holds, but no less than 23: 247 against 185 gives 185, and 247
    // against 10 gives 23.
    mtu_ = std::max<uint16_t>(23, std::min<uint16_t>(config_.mtu, get16(pdu, 1)));
    return;
  }
  if (att_handler_) {
    // Moved out before the call: the handler may finish its step and start another, whose new
    // handler must not be wiped or replace the function being run.
    AttHandler handler = std::move(att_handler_);
    att_handler_ = nullptr;
    handler(pdu);
  }
}

void Central::exchange_mtu() {
  queue([this] {
    Bytes pdu = {kMtuReq};
    put16(pdu, config_.mtu);
    send_att(std::move(pdu), [this](const Bytes &rsp) {
      // An error response holds the opcode, the request's opcode, a two-byte handle and the error
      // code at index 4; a shorter answer yields 0. mtu_ keeps its value on failure.
      if (rsp[0] != kMtuRsp || rsp.size() != 3) return finish({false, rsp.size() > 4 ? rsp[4] : uint8_t{0}, {}});
      mtu_ = std::max<uint16_t>(23, std::min<uint16_t>(config_.mtu, get16(rsp, 1)));
      finish();
    });
  });
}

void Central::read(uint16_t handle) {
  queue([this, handle] {
    Bytes pdu = {kReadReq};
    put16(pdu, handle);
    send_att(std::move(pdu), [this](const Bytes &rsp) {
      if (rsp[0] == kReadRsp) return finish({true, 0, Bytes(rsp.begin() + 1, rsp.end())});
      finish({false, rsp.size() >= 5 ? rsp[4] : uint8_t{0}, {}});
    });
  });
}

void Central::write(uint16_t handle, Bytes value, bool with_response) {
  // The value is moved into the step, which may run long after this call has returned.
  queue([this, handle, value = std::move(value), with_response] {
    Bytes pdu = {with_response ? kWriteReq : kWriteCmd};
    put16(pdu, handle);
    pdu.insert(pdu.end(), value.begin(), value.end());
    if (!with_response) {
      send_frame(kBleCidAtt, std::move(pdu));
      // No answer will come to a write command, so the step ends here; otherwise the queue would
      // stall.
      return finish();
    }
    send_att(std::move(pdu), [this](const Bytes &rsp) {
      if (rsp[0] == kWriteRsp) return finish();
      finish({false, rsp.size() >= 5 ? rsp[4] : uint8_t{0}, {}});
    });
  });
}

void Central::subscribe(uint16_t value_handle, uint16_t bits) {
  // The next handle is the fallback when discovery has found no descriptor: 42 gives 43. The
  // lookup happens now, not when the write runs, so a discovery still queued does not count.
  uint16_t cccd = static_cast<uint16_t>(value_handle + 1);
  for (const Service &s : services_) {
    for (const Characteristic &c : s.characteristics) {
      if (c.value_handle == value_handle && c.cccd != 0) cccd = c.cccd;
    }
  }
  Bytes value;
  put16(value, bits);
  write(cccd, std::move(value), true);
}

void Central::update_connection(uint16_t interval, uint16_t latency, uint16_t timeout) {
  queue([this, interval, latency, timeout] {
    BleLlControl ind;
    ind.op = BleLlControl::Op::ConnUpdateInd;
    ind.interval = interval;
    ind.latency = latency;
    ind.timeout = timeout;
    send_control(ind);
    // Finished once queued: the outcome does not show whether the peripheral took the parameters.
    finish();
  });
}

// Returns the first match in discovery order, or null. The pointer goes stale when the list is
// cleared at the next connection, so it should not be kept.
const Characteristic *Central::characteristic(const Bytes &uuid) const {
  for (const Service &s : services_) {
    for (const Characteristic &c : s.characteristics) {
      if (c.uuid == uuid) return &c;
    }
  }
  return nullptr;
}

}  // namespace world::ble
