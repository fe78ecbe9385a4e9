// The BLE controller's link layer and GAP: admission and faults, the local
// name and addresses, advertising with its filter, the accept and resolving
// lists, resolvable private addresses, the one connection as peripheral with
// its control procedures, and the events toward the driver.
#include <algorithm>
#include <cstring>

#include "ble_controller.h"
#include "nwp_core.h"

namespace nwp_ble {
namespace {

constexpr size_t kMaxAcceptList = 8;
constexpr size_t kMaxResolvingList = 8;
// The most this side sends or offers per packet; the length procedure clamps the central's figures
// to these two.
constexpr uint16_t kOwnMaxOctets = 251;
constexpr uint16_t kOwnMaxTime = 2120;
constexpr uint8_t kReasonLocalHostTerminated = 0x16;
constexpr uint8_t kReasonRemoteUserTerminated = 0x13;
constexpr uint8_t kReasonMicFailure = 0x3D;
constexpr uint8_t kReasonInvalidLlParameters = 0x1E;
constexpr uint8_t kErrorPinOrKeyMissing = 0x06;

// Our own link-layer features: encryption, data-length extension, 2M PHY.
constexpr std::array<uint8_t, 8> kOwnFeatures = {0x21, 0x01, 0, 0, 0, 0, 0, 0};

// The state at the start and after a simulation reset. The attribute table is not filled here:
// att_reset does that through controller(), which needs the finished object.
Controller make_controller() {
  Controller c;
  c.local_name.assign({'S', 'i', 'W', 'x', '9', '1', '7'});
  return c;
}

// Every change to the advertising state or its data has to be followed by this call, or the air
// keeps acting on the earlier set. Without an air attached it does nothing.
void notify_air_advertising() {
  Controller &c = controller();
  if (c.air != nullptr) c.air->advertising_changed(c.advertising);
}

// Finds the identity behind a resolvable private address by trying the peer key of each resolving
// list entry. It fails while address resolution is off or when the address is not of that form;
// identity is then left untouched.
bool resolve(const BleDeviceAddress &address, BleDeviceAddress *identity) {
  const Controller &c = controller();
  if (!c.address_resolution || !is_rpa(address)) return false;
  for (const ResolvingEntry &entry : c.resolving_list) {
    if (rpa_matches(entry.peer_irk, address.address)) {
      *identity = entry.identity;
      return true;
    }
  }
  return false;
}

bool on_accept_list(const BleDeviceAddress &address) {
  const auto &list = controller().accept_list;
  return std::find(list.begin(), list.end(), address) != list.end();
}

// The link layer's ranges: an interval of 7.5 ms to 4 s (1.25 ms units), a
// latency up to 499, a supervision time-out of 100 ms to 32 s (10 ms
// units) longer than two intervals stretched by the latency.
bool valid_connection_parameters(uint16_t interval, uint16_t latency, uint16_t timeout) {
  if (interval < 6 || interval > 3200 || latency > 499 || timeout < 10 || timeout > 3200) return false;
  // Twice the stretched interval in 1.25 ms units against 10 ms units reduces to a factor of 4. At
  // interval 3200 and latency 0, a time-out of 800 gives 3200 > 3200 and fails, while 801 passes.
  // The largest product, 500 * 3200, is far from overflowing 32 bits.
  return uint32_t{timeout} * 4 > (1u + latency) * interval;
}

// The common end of a connection, whoever ended it. A second call finds the link down and does
// nothing, so the host gets one Disconnect event per connection.
void link_down(uint8_t reason) {
  Controller &c = controller();
  Link &link = c.link;
  if (!link.up) return;
  // The event is filled while the link still knows its central; the reset below wipes the
  // addresses. A resolved central is reported by its identity.
  NwpBleEvent event = make_event(NwpBleEventKind::Disconnect);
  fill_address(event.disconnect.dev_addr, link.identity ? link.identity->address : link.central.address);
  event.disconnect.dev_type = link.identity ? link.identity->type : link.central.type;
  event.reason = reason;
  att_link_down();
  smp_link_down();
  // Clears everything tied to the connection in one step: MTU, subscriptions, held write, keys and
  // queued frames. Both link_down hooks come first because they still need that state.
  link = Link{};
  post_event(event);
}

// The peripheral ends the link: its LL_TERMINATE_IND, the air told, the
// host's Disconnect event with `reason`.
void terminate_link(uint8_t reason) {
  BleLlControl terminate;
  terminate.op = BleLlControl::Op::TerminateInd;
  terminate.error = reason;
  send_control(terminate);
  if (controller().air != nullptr) controller().air->peripheral_terminated(reason);
  link_down(reason);
}

// The session key of an encryption start, from the link key and both halves
// of the key diversifier.
Block session_key(const Block &ltk, const std::array<uint8_t, 8> &skd_m, const std::array<uint8_t, 8> &skd_s) {
  Block skd;
  // Our half of the diversifier goes first and the central's last. Swapping them would give a key
  // the central does not share, and its check would fail in start_encryption_response.
  std::memcpy(skd.data(), skd_s.data(), 8);
  std::memcpy(skd.data() + 8, skd_m.data(), 8);
  return aes128(ltk, skd);
}

// Answers the central's encryption request once a key is known, either fresh from pairing or from
// the host's nwp_ble_ltk_reply. The central must get EncRsp first, as it needs our half of the
// diversifier to derive the same session key before it can answer StartEncReq.
void begin_encryption_with(const Block &key, bool sc) {
  Link &link = controller().link;
  link.ltk = key;
  link.sc_key = sc;
  link.ltk_awaited = false;
  // Our half has to be drawn before session_key mixes it in.
  random_bytes(link.skd_s.data(), link.skd_s.size());
  link.session_key = session_key(key, link.skd_m, link.skd_s);
  BleLlControl rsp;
  rsp.op = BleLlControl::Op::EncRsp;
  rsp.skd = link.skd_s;
  send_control(rsp);
  BleLlControl start;
  start.op = BleLlControl::Op::StartEncReq;
  send_control(start);
}

// Reports the encrypted link to the host together with the key to keep for later connections.
void post_encryption_enabled() {
  const Link &link = controller().link;
  NwpBleEvent event = make_event(NwpBleEventKind::EncryptEnabled);
  rsi_bt_event_encryption_enabled_t &e = event.encryption;
  fill_address(e.dev_addr, link.central.address);
  e.dev_addr_type = link.central.type;
  e.enabled = 1;
  e.sc_enable = link.sc_key ? 1 : 0;
  const Pairing &p = link.pairing;
  // A legacy pairing's bond key is the one we distribute, not the STK.
  const bool legacy_pairing = p.phase == Pairing::Phase::Encrypt && !p.secure_connections;
  const Block &ltk = legacy_pairing ? p.dist_ltk : link.ltk;
  // Keys are held most significant byte first inside and go to the host the other way round:
  // localltk[0] is ltk[15].
  for (size_t n = 0; n < 16; ++n) e.localltk[n] = ltk[15 - n];
  // In the other cases localediv and localrand stay zero, as make_event cleared them.
  if (legacy_pairing) {
    e.localediv = p.dist_ediv;
    std::memcpy(e.localrand, p.dist_rand.data(), 8);
  }
  post_event(event);
}

// The first step of encryption. A key just made by pairing is used at once; otherwise the host is
// asked with an LtkRequest event and the procedure rests until nwp_ble_ltk_reply.
void encryption_request(const BleLlControl &request) {
  Controller &c = controller();
  Link &link = c.link;
  link.enc_pending = true;
  // Kept on the link because the key may arrive much later than this request.
  link.skd_m = request.skd;
  if (const std::optional<Block> fresh = smp_fresh_key()) {
    begin_encryption_with(*fresh, link.pairing.secure_connections);
    return;
  }
  link.ltk_awaited = true;
  NwpBleEvent event = make_event(NwpBleEventKind::LtkRequest);
  fill_address(event.ltk_request.dev_addr, link.identity ? link.identity->address : link.central.address);
  event.ltk_request.dev_addr_type = link.central.type;
  event.ltk_request.localediv = request.ediv;
  std::memcpy(event.ltk_request.localrand, request.rand.data(), 8);
  post_event(event);
}

void start_encryption_response(const BleLlControl &response) {
  Link &link = controller().link;
  // Ignores an answer that belongs to no running start, for example one that comes after the host
  // refused the key.
  if (!link.enc_pending) return;
  // The simulation's proof that both sides hold the same session key: the first four bytes of a
  // zero block encrypted with it must match the central's.
  const Block expected = aes128(link.session_key, Block{});
  if (std::memcmp(expected.data(), response.check.data(), 4) != 0) {
    // The central holds another key: the first encrypted packet fails.
    terminate_link(kReasonMicFailure);
    return;
  }
  link.enc_pending = false;
  link.encrypted = true;
  BleLlControl ours;
  ours.op = BleLlControl::Op::StartEncRsp;
  // The check has just been found equal to our own, so sending it back proves our key to the
  // central.
  ours.check = response.check;
  send_control(ours);
  // The event looks at the pairing's phase to choose the key it reports, so it is posted before
  // smp_encrypted takes over.
  post_encryption_enabled();
  smp_encrypted();
}

// Handles the link-layer control PDUs of the central. Most procedures update the link first and
// then post the matching event, so the host hears of values already in force. Operations not
// listed are ignored.
void control_from_central(const BleLlControl &control) {
  Controller &c = controller();
  Link &link = c.link;
  switch (control.op) {
    case BleLlControl::Op::FeatureReq: {
      // A request is answered and then handled like a response, so the host gets a RemoteFeatures
      // event whichever side asked.
      link.peer_features = control.features;
      BleLlControl rsp;
      rsp.op = BleLlControl::Op::FeatureRsp;
      rsp.features = kOwnFeatures;
      send_control(rsp);
      [[fallthrough]];
    }
    case BleLlControl::Op::FeatureRsp: {
      link.peer_features = control.features;
      NwpBleEvent event = make_event(NwpBleEventKind::RemoteFeatures);
      fill_address(event.features.remote_dev_addr, link.central.address);
      std::memcpy(event.features.remote_features, control.features.data(), 8);
      post_event(event);
      return;
    }
    case BleLlControl::Op::LengthReq:
    case BleLlControl::Op::LengthRsp: {
      // Only a request is answered. Replying to a response as well would make the two sides answer
      // each other without end.
      if (control.op == BleLlControl::Op::LengthReq) {
        BleLlControl rsp;
        rsp.op = BleLlControl::Op::LengthRsp;
        rsp.max_tx_octets = kOwnMaxOctets;
        rsp.max_tx_time = kOwnMaxTime;
        send_control(rsp);
      }
      // The central's figure is held between the protocol's minimum of 27 and our maximum: 500
      // becomes 251 and 10 becomes 27. nwp_ble_sim_packets then uses it to split frames.
      link.tx_octets = std::min<uint16_t>(std::max<uint16_t>(control.max_tx_octets, 27), kOwnMaxOctets);
      link.tx_time = std::min<uint16_t>(std::max<uint16_t>(control.max_tx_time, 328), kOwnMaxTime);
      NwpBleEvent event = make_event(NwpBleEventKind::DataLength);
      fill_address(event.data_length.remote_dev_address, link.central.address);
      event.data_length.MaxTxOctets = link.tx_octets;
      event.data_length.MaxTxTime = link.tx_time;
      event.data_length.MaxRxOctets = link.tx_octets;
      event.data_length.MaxRxTime = link.tx_time;
      post_event(event);
      return;
    }
    case BleLlControl::Op::PhyUpdateInd: {
      // The PHY changes here, on the central's indication, and not when nwp_ble_set_phy asks for
      // it.
      link.phy = control.tx_phys;
      NwpBleEvent event = make_event(NwpBleEventKind::PhyUpdate);
      fill_address(event.phy.dev_addr, link.central.address);
      event.phy.TxPhy = control.tx_phys;
      event.phy.RxPhy = control.rx_phys;
      post_event(event);
      return;
    }
    case BleLlControl::Op::ConnUpdateInd: {
      if (!valid_connection_parameters(control.interval, control.latency, control.timeout)) {
        // A link cannot run on such parameters: it ends here, as a
        // peripheral's link layer ends it, and the host hears why.
        terminate_link(kReasonInvalidLlParameters);
        return;
      }
      link.interval = control.interval;
      link.latency = control.latency;
      link.timeout = control.timeout;
      NwpBleEvent event = make_event(NwpBleEventKind::ConnUpdate);
      fill_address(event.conn_update.dev_addr, link.central.address);
      event.conn_update.conn_interval = control.interval;
      event.conn_update.conn_latency = control.latency;
      event.conn_update.timeout = control.timeout;
      post_event(event);
      return;
    }
    case BleLlControl::Op::EncReq: encryption_request(control); return;
    case BleLlControl::Op::StartEncRsp: start_encryption_response(control); return;
    // The central has already ended the link, so no PDU goes back; the host gets the central's own
    // reason.
    case BleLlControl::Op::TerminateInd: link_down(control.error); return;
    default: return;
  }
}

}  // namespace

Controller &controller() {
  static Controller c = make_controller();
  // The network processor's own services exist from the start.
  static bool built = false;
  if (!built) {
    // Set before the call below: att_reset itself calls controller(), and with the flag still
    // false it would recurse without end.
    built = true;
    att_reset();
  }
  return c;
}

BleAddress public_address() {
  BleAddress a;
  std::memcpy(a.data(), nwp_core().config.bt_address, a.size());
  return a;
}

// The guard for host calls that name a connection. It accepts the address the central connected
// with as well as its resolved identity, since events report either. With no link or a null
// address it is false.
bool is_link_central(const uint8_t *address) {
  const Link &link = controller().link;
  if (!link.up || address == nullptr) return false;
  if (std::memcmp(address, link.central.address.data(), 6) == 0) return true;
  return link.identity && std::memcmp(address, link.identity->address.data(), 6) == 0;
}

NwpBleEvent make_event(NwpBleEventKind kind) {
  NwpBleEvent event;
  // Clears the whole event, so fields a caller does not fill reach the driver as zero.
  std::memset(&event, 0, sizeof event);
  event.kind = kind;
  return event;
}

void fill_address(uint8_t *out, const BleAddress &address) { std::memcpy(out, address.data(), address.size()); }

// Frames are not sent at once: they queue on the link, in order, until
// nwp_ble_sim_connection_event takes them. The air is told so that it can schedule such an event.
void send_pdu(const BleAirPdu &pdu) {
  Controller &c = controller();
  c.link.outgoing.push_back(pdu);
  if (c.air != nullptr) c.air->peripheral_has_traffic();
}

void send_frame(uint16_t cid, Bytes payload) {
  BleAirPdu pdu;
  pdu.frame.cid = cid;
  pdu.frame.payload = std::move(payload);
  send_pdu(pdu);
}

void send_control(const BleLlControl &control) {
  BleAirPdu pdu;
  pdu.control = true;
  pdu.ll = control;
  send_pdu(pdu);
}

void random_bytes(uint8_t *out, size_t length) { nwp_random_bytes(out, length); }

// Builds an address from a random part and a hash of it under the IRK, so that a holder of the IRK
// can recognise it.
BleAddress make_rpa(const Block &irk) {
  std::array<uint8_t, 3> prand;
  random_bytes(prand.data(), prand.size());
  // The top two bits must be 01 to mark a resolvable private address: 0xFF becomes 0x7F and 0x05
  // becomes 0x45.
  prand[0] = static_cast<uint8_t>((prand[0] & 0x3F) | 0x40);
  const std::array<uint8_t, 3> hash = ah(irk, prand);
  // Addresses are stored least significant byte first: the hash fills bytes 0 to 2 and the random
  // part 3 to 5, with the marker bits in byte 5, where is_rpa looks for them.
  return {hash[2], hash[1], hash[0], prand[2], prand[1], prand[0]};
}

bool is_rpa(const BleDeviceAddress &address) { return address.type == 1 && (address.address[5] & 0xC0) == 0x40; }

bool rpa_matches(const Block &irk, const BleAddress &address) {
  // A zero IRK counts as no key and matches no address.
  if (std::all_of(irk.begin(), irk.end(), [](uint8_t b) { return b == 0; })) return false;
  // Takes the random part out of the address in the order make_rpa used, hashes it again and
  // compares the result with the other half.
  const std::array<uint8_t, 3> prand = {address[5], address[4], address[3]};
  const std::array<uint8_t, 3> hash = ah(irk, prand);
  return hash[0] == address[2] && hash[1] == address[1] && hash[2] == address[0];
}

}  // namespace nwp_ble

using namespace nwp_ble;

// --- Admission -----------------------------------------------------------------------

int32_t nwp_ble_admit(NwpBleCall call) {
  const NwpCore &core = nwp_core();
  // A processor that is off or hangs refuses each call before the faults are looked at, so such
  // calls do not use up an injected fault.
  if (!core.running) return static_cast<int32_t>(SL_STATUS_NOT_INITIALIZED);
  if (core.unresponsive) return static_cast<int32_t>(SL_STATUS_TIMEOUT);
  Controller::Fault &fault = controller().faults[static_cast<size_t>(call)];
  // `after` calls pass before `count` calls fail. With after 2 and count 1 the first two calls
  // succeed, the third returns the status and the fourth succeeds again. kNwpFaultForever is not
  // counted down.
  if (fault.count == 0) return 0;
  if (fault.after > 0) {
    --fault.after;
    return 0;
  }
  if (fault.count != kNwpFaultForever) --fault.count;
  return fault.status;
}

void nwp_ble_sim_inject_fault(NwpBleCall call, int32_t status, uint32_t count, uint32_t after) {
  controller().faults[static_cast<size_t>(call)] = {status, after, count};
}

void nwp_ble_sim_report_mtu_as_asked(bool as_asked) { controller().mtu_event_as_asked = as_asked; }

// Models the loss of power: the air learns that advertising and the link have ended, but the host
// gets no Disconnect event and the events still queued are dropped. Lists, names and keys in the
// controller are kept.
void nwp_ble_power_off() {
  Controller &c = controller();
  if (c.advertising.on) {
    c.advertising.on = false;
    notify_air_advertising();
  }
  if (c.link.up) {
    if (c.air != nullptr) c.air->peripheral_terminated(0x08);  // the central's supervision time-out
    // Answers a notification still waiting for a buffer; this has to happen before the link is
    // cleared.
    att_link_down();
    smp_link_down();
    c.link = Link{};
  }
  c.events.clear();
  // A rebooted processor starts with its own services only: what the
  // firmware added is gone.
  att_reset();
}

void nwp_ble_sim_reset() {
  // Replaces the whole state, including lists, faults, counters and the attached air, so an air
  // has to be set again afterwards. The new state has an empty attribute table, hence att_reset.
  controller() = make_controller();
  att_reset();
}

// --- GAP -------------------------------------------------------------------------------

int32_t nwp_ble_set_local_name(const uint8_t *name, size_t length) {
  // nwp_ble_get_local_name copies the name without a check of its own and relies on this limit.
  if (length > RSI_BLE_MAX_LOCAL_NAME) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  controller().local_name.assign(name, name + length);
  att_reset_name();
  return 0;
}

int32_t nwp_ble_set_random_address(const uint8_t *address) {
  std::memcpy(controller().random_address.data(), address, 6);
  return 0;
}

int32_t nwp_ble_set_advertise_data(const uint8_t *data, uint16_t length) {
  if (length > RSI_BLE_MAX_ADV_DATA) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  Controller &c = controller();
  c.advertise_data.assign(data, data + length);
  // Advertising runs on its own copy of the data, so a change made meanwhile has to be copied over
  // and announced.
  if (c.advertising.on) {
    c.advertising.data = c.advertise_data;
    notify_air_advertising();
  }
  return 0;
}

int32_t nwp_ble_start_advertising(const rsi_ble_req_adv_t &p) {
  Controller &c = controller();
  // There is one connection at most, so advertising is refused while a link is up as well as while
  // it is already on.
  if (c.advertising.on || c.link.up) return RSI_ERROR_BLE_BUSY;
  if (p.status != 1 || p.adv_int_min > p.adv_int_max || p.adv_int_min < 32 || p.adv_channel_map == 0 ||
      (p.filter_type != RSI_BLE_ADV_FILTER_ANY && p.filter_type != RSI_BLE_ADV_FILTER_ACCEPT_LIST)) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  // With an empty accept list no central could ever connect, so that combination is refused at the
  // start.
  if (p.filter_type == RSI_BLE_ADV_FILTER_ACCEPT_LIST && c.accept_list.empty()) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  c.adv_parameters = p;
  NwpBleAdvertising &a = c.advertising;
  a.on = true;
  // Data set before the start is picked up here; the order of the data calls and this one does not
  // matter.
  a.data = c.advertise_data;
  a.scan_response = c.scan_response_data;
  a.interval_min = p.adv_int_min;
  a.interval_max = p.adv_int_max;
  a.filter_policy = p.filter_type;
  switch (p.own_addr_type) {
    case RSI_BLE_OWN_ADDR_PUBLIC: a.address = {0, public_address()}; break;
    case RSI_BLE_OWN_ADDR_RANDOM: a.address = {1, c.random_address}; break;
    default: {
      // The remaining own address types ask for a resolvable private address. It is made fresh at
      // each start from the local IRK; with no IRK set, the plain random address is used.
      const bool have_irk = std::any_of(c.local_irk.begin(), c.local_irk.end(), [](uint8_t b) { return b != 0; });
      a.address = have_irk ? BleDeviceAddress{1, make_rpa(c.local_irk)} : BleDeviceAddress{1, c.random_address};
      break;
    }
  }
  notify_air_advertising();
  return 0;
}

int32_t nwp_ble_stop_advertising() {
  Controller &c = controller();
  // Stopping when nothing is being advertised succeeds, and the air is not told again.
  if (!c.advertising.on) return 0;
  c.advertising.on = false;
  notify_air_advertising();
  return 0;
}

int32_t nwp_ble_set_scan_response_data(const uint8_t *data, uint16_t length) {
  if (length > RSI_BLE_MAX_ADV_DATA) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  Controller &c = controller();
  c.scan_response_data.assign(data, data + length);
  if (c.advertising.on) {
    c.advertising.scan_response = c.scan_response_data;
    notify_air_advertising();
  }
  return 0;
}

int32_t nwp_ble_get_local_name(rsi_bt_resp_get_local_name_t *out) {
  const Bytes &name = controller().local_name;
  *out = {};
  out->name_len = static_cast<uint8_t>(name.size());
  std::memcpy(out->name, name.data(), name.size());
  return 0;
}

int32_t nwp_ble_get_rssi(const uint8_t *address, int8_t *rssi) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  *rssi = controller().link.rssi;
  return 0;
}

int32_t nwp_ble_get_device_state(uint8_t *state) {
  const Controller &c = controller();
  *state = static_cast<uint8_t>((c.advertising.on ? RSI_BLE_STATE_ADVERTISING : 0) |
                                (c.link.up ? RSI_BLE_STATE_CONNECTED : 0));
  return 0;
}

int32_t nwp_ble_disconnect(const uint8_t *address) {
  Controller &c = controller();
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  // Each side hears its own reason: the central that the remote user ended the link, the host that
  // it did so itself. The air is told first, while the link still exists.
  if (c.air != nullptr) c.air->peripheral_terminated(kReasonRemoteUserTerminated);
  link_down(kReasonLocalHostTerminated);
  return 0;
}

int32_t nwp_ble_clear_accept_list() {
  controller().accept_list.clear();
  return 0;
}

int32_t nwp_ble_add_to_accept_list(const uint8_t *address, uint8_t type) {
  Controller &c = controller();
  if (type > 1) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  BleDeviceAddress entry;
  entry.type = type;
  std::memcpy(entry.address.data(), address, 6);
  // A duplicate succeeds without taking up a place, and is checked before the size so that it
  // succeeds even when the list is full.
  if (on_accept_list(entry)) return 0;
  if (c.accept_list.size() >= kMaxAcceptList) return RSI_ERROR_BLE_LIST_FULL;
  c.accept_list.push_back(entry);
  return 0;
}

int32_t nwp_ble_set_phy(const uint8_t *address, uint8_t tx_phy, uint8_t rx_phy) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  if (tx_phy == 0 || tx_phy > 2 || rx_phy == 0 || rx_phy > 2) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  // This only asks the central. The link's PHY and the host's event follow when its PhyUpdateInd
  // arrives.
  BleLlControl request;
  request.op = BleLlControl::Op::PhyReq;
  request.tx_phys = tx_phy;
  request.rx_phys = rx_phy;
  send_control(request);
  return 0;
}

int32_t nwp_ble_conn_params_update(const uint8_t *address, uint16_t min_interval, uint16_t max_interval,
                                   uint16_t latency, uint16_t timeout) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  // The ranges of the link layer: interval 7.5 ms to 4 s, latency below
  // 500, a supervision time-out of 100 ms to 32 s longer than two
  // intervals with their latency.
  if (min_interval < 6 || max_interval > 3200 || min_interval > max_interval || latency > 499 || timeout < 10 ||
      timeout > 3200 || uint32_t{timeout} * 4 <= (1u + latency) * max_interval) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  Link &link = controller().link;
  // Signalling identifiers run from 1 to 255 and wrap past 0, which is not a valid one.
  link.signal_id = static_cast<uint8_t>(link.signal_id == 0xFF ? 1 : link.signal_id + 1);
  // The 8, 0 is the length of what follows, low byte first: four values of two bytes each. The
  // link keeps its current parameters until the central sends ConnUpdateInd.
  Bytes request = {kBleSignalConnParamRequest, link.signal_id, 8, 0};
  for (const uint16_t value : {min_interval, max_interval, latency, timeout}) {
    request.push_back(static_cast<uint8_t>(value));
    request.push_back(static_cast<uint8_t>(value >> 8));
  }
  send_frame(kBleCidSignal, std::move(request));
  return 0;
}

int32_t nwp_ble_set_data_length(const uint8_t *address, uint16_t tx_octets, uint16_t tx_time) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  // The values are checked but not yet applied: tx_octets and tx_time of the link change when the
  // central's LengthRsp comes in.
  if (tx_octets < 27 || tx_octets > kOwnMaxOctets || tx_time < 328 || tx_time > 17040) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  BleLlControl request;
  request.op = BleLlControl::Op::LengthReq;
  request.max_tx_octets = tx_octets;
  request.max_tx_time = tx_time;
  send_control(request);
  return 0;
}

int32_t nwp_ble_set_notify_buffers(const uint8_t *address, uint8_t mode, uint8_t count) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  if (mode > 1 || count == 0) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  // The count belongs to the controller and not to the link, so it also holds for later
  // connections.
  controller().notify_buffers = count;
  return 0;
}

// --- Security and privacy ---------------------------------------------------------

int32_t nwp_ble_set_local_irk(const uint8_t *irk) {
  Block &local = controller().local_irk;
  // The host passes keys least significant byte first and the controller holds them the other way
  // round; the other keys from the host are turned in the same way.
  for (size_t n = 0; n < 16; ++n) local[n] = irk[15 - n];
  return 0;
}

int32_t nwp_ble_resolving_list_size(uint8_t *size) {
  *size = kMaxResolvingList;
  return 0;
}

int32_t nwp_ble_resolving_list(uint8_t operation, uint8_t type, const uint8_t *address, const uint8_t *peer_irk,
                               const uint8_t *local_irk) {
  Controller &c = controller();
  // Clearing comes before the argument checks, since it needs neither address nor keys.
  if (operation == RSI_BLE_RESOLVLIST_CLEAR) {
    c.resolving_list.clear();
    return 0;
  }
  if ((operation != RSI_BLE_RESOLVLIST_ADD && operation != RSI_BLE_RESOLVLIST_REMOVE) || address == nullptr ||
      type > 1) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  BleDeviceAddress identity;
  identity.type = type;
  std::memcpy(identity.address.data(), address, 6);
  auto found = std::find_if(c.resolving_list.begin(), c.resolving_list.end(),
                            [&](const ResolvingEntry &e) { return e.identity == identity; });
  if (operation == RSI_BLE_RESOLVLIST_REMOVE) {
    // Removing an identity that is not listed succeeds and changes nothing.
    if (found != c.resolving_list.end()) c.resolving_list.erase(found);
    return 0;
  }
  // The keys matter for adding only, so a removal may pass null for both.
  if (peer_irk == nullptr || local_irk == nullptr) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  ResolvingEntry entry;
  entry.identity = identity;
  for (size_t n = 0; n < 16; ++n) {
    entry.peer_irk[n] = peer_irk[15 - n];
    entry.local_irk[n] = local_irk[15 - n];
  }
  // Adding a known identity replaces its keys in place, which works even when all eight places are
  // taken.
  if (found != c.resolving_list.end()) {
    *found = entry;
    return 0;
  }
  if (c.resolving_list.size() >= kMaxResolvingList) return RSI_ERROR_BLE_LIST_FULL;
  c.resolving_list.push_back(entry);
  return 0;
}

int32_t nwp_ble_address_resolution(uint8_t enable, uint16_t timeout_s) {
  // The time-out must not be zero, even in a call that switches resolution off.
  if (enable > 1 || timeout_s == 0) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  controller().address_resolution = enable == 1;
  controller().rpa_timeout_s = timeout_s;
  return 0;
}

int32_t nwp_ble_privacy_mode(uint8_t type, const uint8_t *address, uint8_t mode) {
  if (type > 1 || address == nullptr || mode > 1) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  controller().privacy_mode = mode;
  return 0;
}

int32_t nwp_ble_ltk_reply(const uint8_t *address, uint8_t reply_type, const uint8_t *ltk) {
  Controller &c = controller();
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  Link &link = c.link;
  // A reply makes sense only after an LtkRequest event. begin_encryption_with and a refusal both
  // clear the flag, so a second reply is turned down.
  if (!link.ltk_awaited) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  // Bit 0 says that the host has a key. Without it the central gets a rejection and the link stays
  // up, with its encryption state as it was.
  if ((reply_type & 0x01) == 0 || ltk == nullptr) {
    link.ltk_awaited = false;
    link.enc_pending = false;
    BleLlControl reject;
    reject.op = BleLlControl::Op::RejectInd;
    reject.error = kErrorPinOrKeyMissing;
    send_control(reject);
    return 0;
  }
  Block key;
  for (size_t n = 0; n < 16; ++n) key[n] = ltk[15 - n];
  // Bit 7 marks a key from secure connections pairing; it comes back to the host as sc_enable.
  begin_encryption_with(key, (reply_type & 0x80) != 0);
  return 0;
}

// --- The air's side ------------------------------------------------------------------

void nwp_ble_sim_set_air(NwpBleAir *air) { controller().air = air; }

// A central answers the advertising. On success advertising ends, a fresh link is set up, the host
// gets its event and the feature exchange starts. It returns false, with nothing changed, when the
// processor is off, advertising is off, a link is up or the filter turns the central away.
bool nwp_ble_sim_connect(const NwpBleConnectRequest &request) {
  Controller &c = controller();
  if (!nwp_core().running || !c.advertising.on || c.link.up) return false;
  BleDeviceAddress identity;
  // Resolved before the filter, because the accept list holds identities: a central behind a
  // private address is let in by its identity, not by the changing address.
  const bool resolved = resolve(request.central, &identity);
  if (c.advertising.filter_policy == RSI_BLE_ADV_FILTER_ACCEPT_LIST &&
      !on_accept_list(resolved ? identity : request.central)) {
    return false;
  }
  c.advertising.on = false;
  notify_air_advertising();
  Link &link = c.link;
  link = Link{};
  link.up = true;
  link.central = request.central;
  if (resolved) link.identity = identity;
  // The address the central saw while we advertised, which for a private one would come out
  // different if it were made again.
  link.own = c.advertising.address;
  link.interval = request.interval;
  link.latency = request.latency;
  link.timeout = request.timeout;
  link.rssi = request.rssi;
  NwpBleEvent event = make_event(NwpBleEventKind::EnhanceConnect);
  rsi_ble_event_enhance_conn_status_t &e = event.connect;
  if (resolved) {
    fill_address(e.dev_addr, identity.address);
    // Types 2 and 3 tell the host that the address is a public or random identity found by
    // resolving; 0 and 1 mean the address as seen on the air.
    e.dev_addr_type = static_cast<uint8_t>(identity.type + 2);
    fill_address(e.peer_resolvlable_addr, request.central.address);
  } else {
    fill_address(e.dev_addr, request.central.address);
    e.dev_addr_type = request.central.type;
  }
  if (is_rpa(link.own)) fill_address(e.local_resolvlable_addr, link.own.address);
  e.role = 1;
  e.conn_interval = request.interval;
  e.conn_latency = request.latency;
  e.supervision_timeout = request.timeout;
  post_event(event);
  att_link_up();
  // This side asks for the central's features as soon as the link is up. The request is queued
  // after the connect event has been posted.
  BleLlControl features;
  features.op = BleLlControl::Op::FeatureReq;
  features.features = kOwnFeatures;
  send_control(features);
  return true;
}

size_t nwp_ble_sim_packets(const BleAirPdu &pdu) {
  if (pdu.control) return 1;
  const size_t octets = std::max<size_t>(controller().link.tx_octets, 27);
  // Counts the link-layer packets of a frame, with its 4-byte header, rounded up. A payload of 247
  // makes 251 bytes: ten packets at 27 octets, one at 251. A payload of 23 fits exactly one at 27.
  return (pdu.frame.payload.size() + 4 + octets - 1) / octets;
}

// One exchange with the central: first its frames are handled, then queued ones go out within
// packet_budget. Replies made while handling its frames can therefore leave in the same event.
std::vector<BleAirPdu> nwp_ble_sim_connection_event(const std::vector<BleAirPdu> &from_central, size_t packet_budget) {
  Controller &c = controller();
  for (const BleAirPdu &pdu : from_central) {
    // One of the frames may have ended the link; those behind it are then dropped.
    if (!c.link.up) break;
    if (pdu.control) {
      control_from_central(pdu.ll);
    } else if (pdu.frame.cid == kBleCidAtt) {
      att_receive(pdu.frame.payload);
    } else if (pdu.frame.cid == kBleCidSmp) {
      smp_receive(pdu.frame.payload);
    }
  }
  std::vector<BleAirPdu> out;
  Link &link = c.link;
  size_t freed = 0;
  // A frame longer than what is left of this event goes on in the next.
  while (link.up && !link.outgoing.empty() && packet_budget > 0) {
    // front_sent counts the packets of the first frame that earlier events already carried. A
    // frame of 10 with a budget of 6 sends 6 and stays queued; the next event needs 4 more and
    // only then hands the frame over.
    const size_t left = nwp_ble_sim_packets(link.outgoing.front()) - link.front_sent;
    if (left > packet_budget) {
      link.front_sent += packet_budget;
      break;
    }
    packet_budget -= left;
    link.front_sent = 0;
    const BleAirPdu &next = link.outgoing.front();
    if (!next.control && next.frame.cid == kBleCidAtt && !next.frame.payload.empty()) {
      // A notification gives its buffer back once its last packet is out, not when its first one
      // goes.
      if (next.frame.payload[0] == 0x1B) {
        ++freed;
        ++c.notifications_sent;
      } else if (next.frame.payload[0] == 0x1D) {
        ++c.indications_sent;
      }
    }
    // The opcode has been looked at above, since the move leaves the queued frame without its
    // contents.
    out.push_back(std::move(link.outgoing.front()));
    link.outgoing.pop_front();
  }
  if (freed > 0) {
    // Limited to the number queued, so the unsigned count cannot wrap below zero.
    link.notifications_queued -= std::min(freed, link.notifications_queued);
    // Called after the loop, so a waiting notification that is queued now leaves in the next
    // event, even if this one had budget left.
    att_buffers_freed();
  }
  return out;
}

void nwp_ble_sim_link_lost(uint8_t reason) { link_down(reason); }

NwpBleSimState nwp_ble_sim_state() {
  const Controller &c = controller();
  NwpBleSimState s;
  s.advertising = c.advertising;
  s.connected = c.link.up;
  s.central = c.link.central;
  s.central_identity = c.link.identity;
  s.encrypted = c.link.encrypted;
  s.mtu = c.link.mtu;
  s.interval = c.link.interval;
  s.tx_octets = c.link.tx_octets;
  s.phy = c.link.phy;
  s.accept_list = c.accept_list;
  s.resolving_list = c.resolving_list.size();
  s.address_resolution = c.address_resolution;
  // Turned back into the host's byte order, so it compares equal to what nwp_ble_set_local_irk was
  // given.
  std::copy(c.local_irk.rbegin(), c.local_irk.rend(), s.local_irk.begin());
  s.local_name = c.local_name;
  s.notify_buffers = c.notify_buffers;
  s.notifications_sent = c.notifications_sent;
  s.indications_sent = c.indications_sent;
  s.write_pending = c.link.write_pending;
  return s;
}
