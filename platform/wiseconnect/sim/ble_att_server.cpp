// The controller's GATT server: the attribute table (its own GAP and GATT
// services, then what the firmware adds at the handles it chooses), the ATT
// protocol toward the central, notifications within the MTU and the
// notification buffers, indications with their confirmation, and writes
// held until the firmware answers them.
#include <algorithm>
#include <cstring>

#include "ble_controller.h"

namespace nwp_ble {
namespace {

// ATT opcodes, the first byte of a PDU. att_receive dispatches on the ones the central sends; the
// others start the frames built here.
enum : uint8_t {
  kErrorRsp = 0x01,
  kMtuReq = 0x02,
  kMtuRsp = 0x03,
  kFindInfoReq = 0x04,
  kFindInfoRsp = 0x05,
  kFindByTypeReq = 0x06,
  kFindByTypeRsp = 0x07,
  kReadByTypeReq = 0x08,
  kReadByTypeRsp = 0x09,
  kReadReq = 0x0A,
  kReadRsp = 0x0B,
  kReadBlobReq = 0x0C,
  kReadBlobRsp = 0x0D,
  kReadByGroupReq = 0x10,
  kReadByGroupRsp = 0x11,
  kWriteReq = 0x12,
  kWriteRsp = 0x13,
  kNotification = 0x1B,
  kIndication = 0x1D,
  kConfirmation = 0x1E,
  kWriteCmd = 0x52,
};

// ATT error codes, sent as the last byte of a kErrorRsp by error().
enum : uint8_t {
  kInvalidHandle = 0x01,
  kReadNotPermitted = 0x02,
  kWriteNotPermitted = 0x03,
  kRequestNotSupported = 0x06,
  kInvalidOffset = 0x07,
  kAttributeNotFound = 0x0A,
  kInvalidLength = 0x0D,
  kUnsupportedGroupType = 0x10,
};

constexpr uint16_t kPrimaryService = 0x2800;
constexpr uint16_t kCharacteristic = 0x2803;
constexpr uint16_t kCccd = 0x2902;

// Attribute types are kept in air order, low byte first, so they compare directly with bytes from
// a PDU: 0x2902 becomes {0x02, 0x29}.
Bytes uuid16(uint16_t value) { return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; }

// There is no bounds check: the caller must have made sure that at + 1 lies inside b.
uint16_t get16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

void put16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// A 128-bit type is 16 bytes long and so never equals a 16-bit one, even if it spells the same
// UUID in long form.
bool is_type(const Attribute &a, uint16_t type) { return a.type == uuid16(type); }

// The air form (least significant byte first) of the firmware's UUID.
Bytes air_uuid(const uuid_t &uuid) {
  // uuid.size is in bytes. Anything but 2 is read as the 128-bit form, so the callers reject other
  // sizes first.
  if (uuid.size == 2) return uuid16(uuid.val.val16);
  const uuid128_t &u = uuid.val.val128;
  // Text order b0..b15 as the firmware packed it: data1 = b0..b3, data2 =
  // b4 b5, data3 = b6 b7, data4 = b9 b8 b11 b10 b15 b14 b13 b12.
  const uint8_t text[16] = {static_cast<uint8_t>(u.data1 >> 24), static_cast<uint8_t>(u.data1 >> 16),
                            static_cast<uint8_t>(u.data1 >> 8),  static_cast<uint8_t>(u.data1),
                            static_cast<uint8_t>(u.data2 >> 8),  static_cast<uint8_t>(u.data2),
                            static_cast<uint8_t>(u.data3 >> 8),  static_cast<uint8_t>(u.data3),
                            u.data4[1], u.data4[0], u.data4[3], u.data4[2],
                            u.data4[7], u.data4[6], u.data4[5], u.data4[4]};
  // The text order is turned round as a whole: b15 goes first on the air and b0 last.
  return Bytes(std::rbegin(text), std::rend(text));
}

// next_handle stays one above the highest handle in use. After handle 20 it is 21, and a later add
// at 15 leaves it at 21, so the next service cannot land on an existing attribute.
void add(uint16_t handle, Attribute attribute) {
  Controller &c = controller();
  c.attributes[handle] = std::move(attribute);
  c.next_handle = static_cast<uint16_t>(std::max<uint16_t>(c.next_handle, handle + 1));
}

// A service starts as a group of one, ending at its own handle. It also becomes last_service, the
// group that extend_group stretches as attributes are added behind it.
uint16_t add_service(Bytes uuid) {
  Controller &c = controller();
  const uint16_t start = c.next_handle;
  Attribute a;
  a.type = uuid16(kPrimaryService);
  a.properties = 0x02;
  a.value = std::move(uuid);
  a.is_service = true;
  a.group_end = start;
  add(start, std::move(a));
  c.last_service = start;
  return start;
}

// Raises the end of the latest service's group to `handle`. Attributes may arrive out of order, so
// the end never moves back.
void extend_group(uint16_t handle) {
  Controller &c = controller();
  auto found = c.attributes.find(c.last_service);
  if (found != c.attributes.end()) found->second.group_end = std::max(found->second.group_end, handle);
}

// Adds the declaration, the value and, when the value can be notified or indicated, its CCCD at
// consecutive handles. A declaration at 9 puts the value at 10 and the CCCD at 11. subscription
// and cccd_of depend on the CCCD following the value directly.
void add_characteristic(uint16_t value_type, uint8_t properties, Bytes value) {
  const uint16_t declaration = controller().next_handle;
  Attribute d;
  d.type = uuid16(kCharacteristic);
  d.properties = 0x02;
  // The declaration's own value is the properties byte, the value's handle and the value's type,
  // just as the central reads it.
  d.value = {properties};
  put16(d.value, static_cast<uint16_t>(declaration + 1));
  const Bytes type = uuid16(value_type);
  d.value.insert(d.value.end(), type.begin(), type.end());
  add(declaration, std::move(d));
  Attribute v;
  v.type = type;
  v.properties = properties;
  v.value = std::move(value);
  add(static_cast<uint16_t>(declaration + 1), std::move(v));
  extend_group(static_cast<uint16_t>(declaration + 1));
  // 0x10 is the notify property and 0x20 the indicate property; either one calls for a CCCD the
  // central can write.
  if (properties & 0x30) {
    Attribute cccd;
    cccd.type = uuid16(kCccd);
    // Readable (0x02) and writable with a response (0x08).
    cccd.properties = 0x0A;
    cccd.value = {0, 0};
    add(static_cast<uint16_t>(declaration + 2), std::move(cccd));
    extend_group(static_cast<uint16_t>(declaration + 2));
  }
}

Link &link() { return controller().link; }

// Refusing a read of handle 5 as not permitted gives 01 0A 05 00 02: the error opcode, the refused
// request, the handle low byte first, the reason.
void error(uint8_t opcode, uint16_t handle, uint8_t code) {
  Bytes pdu = {kErrorRsp, opcode};
  put16(pdu, handle);
  pdu.push_back(code);
  send_frame(kBleCidAtt, std::move(pdu));
}

Attribute *find(uint16_t handle) {
  auto &attributes = controller().attributes;
  auto found = attributes.find(handle);
  return found == attributes.end() ? nullptr : &found->second;
}

// The CCCD of the value at `handle`, if it has one.
Attribute *cccd_of(uint16_t handle) {
  Attribute *next = find(static_cast<uint16_t>(handle + 1));
  return next != nullptr && is_type(*next, kCccd) ? next : nullptr;
}

// Subscriptions are read from the link and not from the attribute table, so a new connection
// starts with none. Bit 0 of the result stands for notifications.
uint16_t subscription(uint16_t handle) {
  const auto found = link().cccd.find(static_cast<uint16_t>(handle + 1));
  return found == link().cccd.end() ? 0 : found->second;
}

// Service and characteristic declarations can be read whatever properties the firmware gave them;
// discovery depends on that.
bool readable(const Attribute &a) { return a.is_service || is_type(a, kCharacteristic) || (a.properties & 0x02); }

bool range_valid(uint16_t start, uint16_t end) { return start != 0 && start <= end; }

// Answers primary service discovery with a list of handle, group end and UUID. All entries of one
// response share a single length, so the list ends at the first service with another UUID size,
// and the central asks again from there.
void read_by_group(const Bytes &pdu) {
  // Seven bytes are the opcode, two handles and a 16-bit group type; 21 carry a 128-bit type,
  // which is refused below as an unsupported group.
  if (pdu.size() != 7 && pdu.size() != 21) return error(kReadByGroupReq, 0, kInvalidLength);
  const uint16_t start = get16(pdu, 1), end = get16(pdu, 3);
  if (!range_valid(start, end)) return error(kReadByGroupReq, start, kInvalidHandle);
  if (pdu.size() != 7 || get16(pdu, 5) != kPrimaryService) return error(kReadByGroupReq, start, kUnsupportedGroupType);
  Bytes out = {kReadByGroupRsp, 0};
  size_t entry = 0;
  for (auto &[handle, a] : controller().attributes) {
    if (handle < start || handle > end || !a.is_service) continue;
    const size_t size = 4 + a.value.size();
    if (entry == 0) entry = size;
    // With an MTU of 23 and 16-bit UUIDs an entry takes 6 bytes, so three fit (2 + 18 = 20) and a
    // fourth would make 26. A 128-bit entry takes 20 and fits once.
    if (size != entry || out.size() + size > link().mtu) break;
    put16(out, handle);
    put16(out, a.group_end);
    out.insert(out.end(), a.value.begin(), a.value.end());
  }
  if (entry == 0) return error(kReadByGroupReq, start, kAttributeNotFound);
  // The entry length was unknown when the header was laid down, so its placeholder is filled in
  // here.
  out[1] = static_cast<uint8_t>(entry);
  send_frame(kBleCidAtt, std::move(out));
}

// Finds the attributes whose type and whole value match, as a central does when it looks for one
// service by UUID. Values are compared in air order, with no conversion.
void find_by_type_value(const Bytes &pdu) {
  if (pdu.size() < 7) return error(kFindByTypeReq, 0, kInvalidLength);
  const uint16_t start = get16(pdu, 1), end = get16(pdu, 3), type = get16(pdu, 5);
  if (!range_valid(start, end)) return error(kFindByTypeReq, start, kInvalidHandle);
  const Bytes value(pdu.begin() + 7, pdu.end());
  Bytes out = {kFindByTypeRsp};
  for (auto &[handle, a] : controller().attributes) {
    if (handle < start || handle > end || !is_type(a, type) || a.value != value) continue;
    // Each match takes 4 bytes after the opcode: an MTU of 23 holds five (21 bytes).
    if (out.size() + 4 > link().mtu) break;
    put16(out, handle);
    // For a service the second handle is the end of its group; any other attribute stands for
    // itself.
    put16(out, a.is_service ? a.group_end : handle);
  }
  if (out.size() == 1) return error(kFindByTypeReq, start, kAttributeNotFound);
  send_frame(kBleCidAtt, std::move(out));
}

// Characteristic discovery and reads by UUID come through here. As in read_by_group, all entries
// must have the length of the first.
void read_by_type(const Bytes &pdu) {
  if (pdu.size() != 7 && pdu.size() != 21) return error(kReadByTypeReq, 0, kInvalidLength);
  const uint16_t start = get16(pdu, 1), end = get16(pdu, 3);
  if (!range_valid(start, end)) return error(kReadByTypeReq, start, kInvalidHandle);
  const Bytes type(pdu.begin() + 5, pdu.end());
  Bytes out = {kReadByTypeRsp, 0};
  size_t entry = 0;
  for (auto &[handle, a] : controller().attributes) {
    if (handle < start || handle > end || a.type != type) continue;
    // An unreadable attribute is an error only when it comes first. After readable ones it just
    // ends the list, and the central meets the error when it continues from that handle.
    if (!readable(a)) {
      if (entry == 0) return error(kReadByTypeReq, handle, kReadNotPermitted);
      break;
    }
    // The value is cut to what one response can carry: 2 bytes of header and 2 of handle leave 19
    // at an MTU of 23. The cap of 253 keeps the entry length, 2 + 253 = 255, within its single
    // byte.
    const size_t value_size = std::min<size_t>(a.value.size(), std::min<size_t>(link().mtu - 4, 253));
    const size_t size = 2 + value_size;
    if (entry == 0) entry = size;
    if (size != entry || out.size() + size > link().mtu) break;
    put16(out, handle);
    out.insert(out.end(), a.value.begin(), a.value.begin() + value_size);
  }
  if (entry == 0) return error(kReadByTypeReq, start, kAttributeNotFound);
  out[1] = static_cast<uint8_t>(entry);
  send_frame(kBleCidAtt, std::move(out));
}

// Lists handles with their types, which is how the central finds descriptors. One response holds
// types of one size only, so the list stops where the size changes.
void find_information(const Bytes &pdu) {
  if (pdu.size() != 5) return error(kFindInfoReq, 0, kInvalidLength);
  const uint16_t start = get16(pdu, 1), end = get16(pdu, 3);
  if (!range_valid(start, end)) return error(kFindInfoReq, start, kInvalidHandle);
  Bytes out = {kFindInfoRsp, 0};
  size_t type_size = 0;
  for (auto &[handle, a] : controller().attributes) {
    if (handle < start || handle > end) continue;
    if (type_size == 0) type_size = a.type.size();
    if (a.type.size() != type_size || out.size() + 2 + type_size > link().mtu) break;
    put16(out, handle);
    out.insert(out.end(), a.type.begin(), a.type.end());
  }
  if (type_size == 0) return error(kFindInfoReq, start, kAttributeNotFound);
  // The format byte tells the central how to split the list: 1 for 16-bit types, 2 for 128-bit
  // ones.
  out[1] = type_size == 2 ? 1 : 2;
  send_frame(kBleCidAtt, std::move(out));
}

// Serves both the plain read and the read from an offset. A value of 30 bytes at an MTU of 23
// takes two: the read returns 22 and a blob read at offset 22 the other 8.
void read(const Bytes &pdu, bool blob) {
  const uint8_t opcode = blob ? kReadBlobReq : kReadReq;
  if (pdu.size() != (blob ? 5u : 3u)) return error(opcode, 0, kInvalidLength);
  const uint16_t handle = get16(pdu, 1);
  const Attribute *a = find(handle);
  if (a == nullptr) return error(opcode, handle, kInvalidHandle);
  // A CCCD can be read even if the firmware added it without the read property.
  if (!readable(*a) && !is_type(*a, kCccd)) return error(opcode, handle, kReadNotPermitted);
  const size_t offset = blob ? get16(pdu, 3) : 0;
  // An offset equal to the size is allowed and gives an empty response, which tells the central
  // that it has the whole value.
  if (offset > a->value.size()) return error(opcode, handle, kInvalidOffset);
  const size_t take = std::min<size_t>(a->value.size() - offset, link().mtu - 1);
  Bytes out = {blob ? kReadBlobRsp : kReadRsp};
  if (is_type(*a, kCccd)) {
    // The subscription belongs to this connection, so it is answered from the link; 0 stands for a
    // CCCD the central has not written.
    put16(out, link().cccd.count(handle) ? link().cccd[handle] : 0);
  } else {
    out.insert(out.end(), a->value.begin() + offset, a->value.begin() + offset + take);
  }
  send_frame(kBleCidAtt, std::move(out));
}

// Tells the firmware about a write. The value must fit att_value, so the callers check it against
// RSI_BLE_MAX_ATT_VALUE first. The address is the central's identity when it was resolved,
// otherwise the one it connected with.
void post_write(uint16_t handle, const Bytes &value, uint8_t kind) {
  NwpBleEvent event = make_event(NwpBleEventKind::Write);
  const Link &l = link();
  fill_address(event.write.dev_addr, l.identity ? l.identity->address : l.central.address);
  event.write.handle = handle;
  event.write.pkt_type = kind;
  event.write.length = static_cast<uint16_t>(value.size());
  std::memcpy(event.write.att_value, value.data(), value.size());
  post_event(event);
}

// A CCCD write must also reach the link's map, because notify_subscriber looks there and not at
// the attribute's value.
void store(uint16_t handle, Attribute &a, const Bytes &value) {
  if (is_type(a, kCccd)) {
    link().cccd[handle] = value.size() >= 2 ? get16(value, 0) : 0;
  }
  a.value = value;
}

// Handles write requests and write commands. A command gets no answer of any kind, so every
// problem with it is dropped silently; a request ends in a response, an error or a wait for the
// firmware.
void write(const Bytes &pdu, bool command) {
  if (pdu.size() < 3) {
    if (!command) error(kWriteReq, 0, kInvalidLength);
    return;
  }
  const uint16_t handle = get16(pdu, 1);
  const Bytes value(pdu.begin() + 3, pdu.end());
  Attribute *a = find(handle);
  // A command is accepted with either write property (0x04 or 0x08), a request with 0x08 alone.
  const bool writable = a != nullptr && (a->properties & (command ? 0x0C : 0x08)) != 0;
  if (command) {
    if (!writable || value.size() > RSI_BLE_MAX_ATT_VALUE) return;
    store(handle, *a, value);
    // The value of a command is already stored when the firmware hears of it; there is nothing
    // left to accept or refuse.
    if (a->config & RSI_BLE_ATT_WRITE_TO_HOST) post_write(handle, value, RSI_BLE_WRITE_CMD);
    return;
  }
  if (a == nullptr) return error(kWriteReq, handle, kInvalidHandle);
  if (!writable) return error(kWriteReq, handle, kWriteNotPermitted);
  if (value.size() > RSI_BLE_MAX_ATT_VALUE || (is_type(*a, kCccd) && value.size() != 2)) {
    return error(kWriteReq, handle, kInvalidLength);
  }
  // Here the firmware decides. The value is held on the link, the attribute keeps its old one and
  // the central gets no reply until nwp_ble_write_response or nwp_ble_error_response is called.
  if (a->config & RSI_BLE_ATT_WRITE_TO_HOST) {
    Link &l = link();
    l.write_pending = true;
    l.write_handle = handle;
    l.write_value = value;
    post_write(handle, value, RSI_BLE_WRITE_REQUEST);
    return;
  }
  store(handle, *a, value);
  send_frame(kBleCidAtt, {kWriteRsp});
}

// The central's request: the reply states this side's maximum, and the link then runs on the
// smaller of the two.
void exchange_mtu(const Bytes &pdu) {
  if (pdu.size() != 3) return error(kMtuReq, 0, kInvalidLength);
  const uint16_t client = get16(pdu, 1);
  Bytes out = {kMtuRsp};
  put16(out, kNwpBleMaxMtu);
  send_frame(kBleCidAtt, std::move(out));
  Link &l = link();
  // 23 is the smallest MTU ATT allows, so a central that offers 10 still gets 23. The subtractions
  // from the MTU elsewhere count on this floor.
  l.mtu = std::max<uint16_t>(23, std::min<uint16_t>(client, kNwpBleMaxMtu));
  NwpBleEvent event = make_event(NwpBleEventKind::Mtu);
  fill_address(event.mtu.dev_addr, l.central.address);
  // With mtu_event_as_asked the event carries the central's own figure, even where the link
  // settled on less.
  event.mtu.mtu_size = controller().mtu_event_as_asked ? client : l.mtu;
  post_event(event);
}

// The central's answer to an exchange this device started.
void mtu_response(const Bytes &pdu) {
  Link &l = link();
  // A response that no request of ours asked for is ignored; mtu_asked is 0 when none is
  // outstanding.
  if (l.mtu_asked == 0 || pdu.size() != 3) return;
  const uint16_t server = get16(pdu, 1);
  l.mtu = std::max<uint16_t>(23, std::min<uint16_t>(server, l.mtu_asked));
  l.mtu_asked = 0;
  NwpBleEvent event = make_event(NwpBleEventKind::Mtu);
  fill_address(event.mtu.dev_addr, l.central.address);
  event.mtu.mtu_size = l.mtu;
  post_event(event);
}

// A notification of `data` at `handle` when the central subscribed to it,
// within the notification buffers (SL_STATUS_IN_PROGRESS: it waits for one,
// answered with `token`).
int32_t notify_subscriber(uint16_t handle, uint16_t length, const uint8_t *data, uint32_t token) {
  Link &l = link();
  // A missing subscription is no error: the caller gets 0 and nothing goes on the air.
  if (!l.up || (subscription(handle) & 0x0001) == 0) return 0;
  BleAirPdu pdu;
  pdu.frame.cid = kBleCidAtt;
  pdu.frame.payload = {kNotification};
  put16(pdu.frame.payload, handle);
  // The opcode and the handle take 3 bytes, so an MTU of 23 carries 20 bytes of data. The rest is
  // cut off, not sent in a second notification.
  const size_t take = std::min<size_t>(length, l.mtu - 3);
  pdu.frame.payload.insert(pdu.frame.payload.end(), data, data + take);
  // A buffer counts as taken until nwp_ble_sim_connection_event has sent the whole frame and
  // lowers notifications_queued.
  if (l.notifications_queued < controller().notify_buffers) {
    ++l.notifications_queued;
    send_pdu(pdu);
    return 0;
  }
  // The finished PDU is parked, not the handle, so later changes to the value do not alter what
  // will be sent.
  l.notify_waiting = true;
  l.notify_token = token;
  l.notify_pdu = std::move(pdu);
  return static_cast<int32_t>(SL_STATUS_IN_PROGRESS);
}

// Ends the indication started by nwp_ble_indicate and frees the way for the next one. A
// confirmation with none pending is ignored.
void confirmation() {
  Link &l = link();
  if (l.indication_pending == 0) return;
  NwpBleEvent event = make_event(NwpBleEventKind::IndicationConfirm);
  fill_address(event.indication.dev_addr, l.central.address);
  event.indication.handle = l.indication_pending;
  l.indication_pending = 0;
  post_event(event);
}

}  // namespace

// Empties the table and rebuilds the built-in services in a fixed order: the first service at 1
// with values at 3, 5 and 7, the second at 8 with its value at 10 and CCCD at 11. The first
// service the firmware adds therefore starts at 12. Moving an entry shifts these handles, and
// att_reset_name relies on handle 3.
void att_reset() {
  Controller &c = controller();
  c.attributes.clear();
  c.next_handle = 1;
  add_service(uuid16(0x1800));
  add_characteristic(0x2A00, 0x02, c.local_name);
  add_characteristic(0x2A01, 0x02, {0x00, 0x00});
  Bytes preferred;
  put16(preferred, kNwpBlePreferredIntervalMin);
  put16(preferred, kNwpBlePreferredIntervalMax);
  put16(preferred, kNwpBlePreferredLatency);
  put16(preferred, kNwpBlePreferredTimeout);
  add_characteristic(0x2A04, 0x02, preferred);
  add_service(uuid16(0x1801));
  add_characteristic(0x2A05, 0x20, {0x00, 0x00, 0x00, 0x00});
}

void att_reset_name() {
  // The Device Name value follows the GAP service's first declaration.
  if (Attribute *name = find(3)) name->value = controller().local_name;
}

void att_link_up() {}

// Must run before the Link is reset, since the token of the waiting notification is kept there and
// its caller would otherwise get no answer.
void att_link_down() {
  Link &l = link();
  // A notification that waited for a buffer is answered: its value is set.
  if (l.notify_waiting) nwp_ble_answer(l.notify_token, 0);
  l.notify_waiting = false;
}

// Called once sent notifications have given up their buffers. Sends the parked notification if one
// waits, takes a buffer for it, and only then answers the caller that was told
// SL_STATUS_IN_PROGRESS.
void att_buffers_freed() {
  Link &l = link();
  if (!l.notify_waiting || l.notifications_queued >= controller().notify_buffers) return;
  l.notify_waiting = false;
  ++l.notifications_queued;
  send_pdu(l.notify_pdu);
  nwp_ble_answer(l.notify_token, 0);
}

// Entry point for ATT frames from the central. Only an empty PDU is dropped here; each handler
// checks its own length.
void att_receive(const Bytes &pdu) {
  if (pdu.empty()) return;
  switch (pdu[0]) {
    case kMtuReq: return exchange_mtu(pdu);
    case kFindInfoReq: return find_information(pdu);
    case kFindByTypeReq: return find_by_type_value(pdu);
    case kReadByTypeReq: return read_by_type(pdu);
    case kReadReq: return read(pdu, false);
    case kReadBlobReq: return read(pdu, true);
    case kReadByGroupReq: return read_by_group(pdu);
    case kWriteReq: return write(pdu, false);
    case kWriteCmd: return write(pdu, true);
    case kConfirmation: return confirmation();
    case kMtuRsp: return mtu_response(pdu);
    default:
      // Commands (bit 6) are never answered; every other request is.
      if ((pdu[0] & 0x40) == 0) error(pdu[0], 0, kRequestNotSupported);
      return;
  }
}

}  // namespace nwp_ble

using namespace nwp_ble;

int32_t nwp_ble_add_service(const uuid_t &uuid, rsi_ble_resp_add_serv_t *response) {
  // air_uuid would take any size but 2 for a 128-bit UUID, so others stop here.
  if (uuid.size != 2 && uuid.size != 16) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  const uint16_t start = add_service(air_uuid(uuid));
  // The service handle given to the firmware is no real pointer but the start handle itself;
  // nwp_ble_add_attribute casts it back.
  response->serv_handler = reinterpret_cast<void *>(static_cast<uintptr_t>(start));
  response->start_handle = start;
  return 0;
}

int32_t nwp_ble_add_attribute(const rsi_ble_req_add_att_t &request) {
  Controller &c = controller();
  const uint16_t service = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(request.serv_handler));
  // Attributes can be added only to the latest service, at a free handle above its start. Adding
  // to an earlier service would stretch the wrong group.
  if (service == 0 || service != c.last_service || request.handle <= service || c.attributes.count(request.handle) ||
      request.data_len > RSI_BLE_MAX_ATT_VALUE || (request.att_uuid.size != 2 && request.att_uuid.size != 16)) {
    return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  }
  Attribute a;
  a.type = air_uuid(request.att_uuid);
  a.properties = request.property;
  a.config = request.config_bitmap;
  if (is_type(a, kCharacteristic)) {
    // Properties, a zero byte, the value handle and the value's UUID in the
    // firmware's form; the central sees them without the zero byte and the
    // UUID as on the air.
    if (request.data_len != 6 && request.data_len != 20) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
    // Firmware data {0x12, 0, 0x0E, 0, 0x00, 0x2A} becomes {0x12, 0x0E, 0, 0x00, 0x2A}: the zero
    // byte goes and the value handle 14 keeps its order.
    a.value = {request.data[0], request.data[2], request.data[3]};
    uuid_t value_uuid = {};
    if (request.data_len == 6) {
      value_uuid.size = 2;
      value_uuid.val.val16 = static_cast<uint16_t>(request.data[4] | (request.data[5] << 8));
    } else {
      value_uuid.size = 16;
      // The 16 bytes are a uuid128_t in memory, not a UUID in air order, so they go through the
      // struct and air_uuid.
      std::memcpy(&value_uuid.val.val128, request.data + 4, sizeof value_uuid.val.val128);
    }
    const Bytes air = air_uuid(value_uuid);
    a.value.insert(a.value.end(), air.begin(), air.end());
  } else {
    a.value.assign(request.data, request.data + request.data_len);
  }
  add(request.handle, std::move(a));
  extend_group(request.handle);
  return 0;
}

// Stores the value first and then notifies a subscribed central. The value is therefore set even
// when the result is SL_STATUS_IN_PROGRESS; what is still waiting is the notification.
int32_t nwp_ble_set_local_value(uint16_t handle, uint16_t length, const uint8_t *data, uint32_t token) {
  Attribute *a = find(handle);
  if (a == nullptr || a->is_service) return RSI_ERROR_BLE_INVALID_HANDLE;
  if (length > RSI_BLE_MAX_ATT_VALUE) return RSI_ERROR_BLE_ATT_TOO_LONG;
  a->value.assign(data, data + length);
  return notify_subscriber(handle, length, data, token);
}

int32_t nwp_ble_get_local_value(uint16_t handle, rsi_ble_resp_local_att_value_t *out) {
  const Attribute *a = find(handle);
  if (a == nullptr) return RSI_ERROR_BLE_INVALID_HANDLE;
  out->handle = handle;
  out->data_len = static_cast<uint16_t>(std::min<size_t>(a->value.size(), RSI_BLE_MAX_ATT_VALUE));
  std::memcpy(out->data, a->value.data(), out->data_len);
  return 0;
}

int32_t nwp_ble_indicate(const uint8_t *address, uint16_t handle, uint16_t length, const uint8_t *data) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  Attribute *a = find(handle);
  if (a == nullptr || cccd_of(handle) == nullptr) return RSI_ERROR_BLE_INVALID_HANDLE;
  if (length > RSI_BLE_MAX_ATT_VALUE) return RSI_ERROR_BLE_ATT_TOO_LONG;
  Link &l = link();
  // One indication at a time: the next has to wait for the central's confirmation. No attribute
  // has handle 0, so 0 can mean that none is pending.
  if (l.indication_pending != 0) return RSI_ERROR_BLE_ATT_CMD_IN_PROGRESS;
  a->value.assign(data, data + length);
  Bytes pdu = {kIndication};
  put16(pdu, handle);
  // The table keeps the whole value while the central gets what fits the MTU; it can fetch the
  // rest with a blob read.
  pdu.insert(pdu.end(), data, data + std::min<size_t>(length, l.mtu - 3));
  l.indication_pending = handle;
  send_frame(kBleCidAtt, std::move(pdu));
  return 0;
}

// Unlike nwp_ble_set_local_value this leaves the stored value alone: a later read returns the old
// one.
int32_t nwp_ble_notify(const uint8_t *address, uint16_t handle, uint16_t length, const uint8_t *data, uint32_t token) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  const Attribute *a = find(handle);
  if (a == nullptr || a->is_service) return RSI_ERROR_BLE_INVALID_HANDLE;
  if (length > RSI_BLE_MAX_ATT_VALUE) return RSI_ERROR_BLE_ATT_TOO_LONG;
  return notify_subscriber(handle, length, data, token);
}

// Starts an exchange from this side. The link's MTU stays as it is until mtu_response sees the
// central's answer, and a second call before that is refused as busy.
int32_t nwp_ble_exchange_mtu(const uint8_t *address, uint16_t mtu) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  if (mtu < 23) return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
  Link &l = link();
  if (l.mtu_asked != 0) return RSI_ERROR_BLE_BUSY;
  l.mtu_asked = std::min<uint16_t>(mtu, kNwpBleMaxMtu);
  Bytes pdu = {kMtuReq};
  put16(pdu, l.mtu_asked);
  send_frame(kBleCidAtt, std::move(pdu));
  return 0;
}

int32_t nwp_ble_indicate_confirm(const uint8_t *address) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  // The central sends this device no indications: there is nothing to confirm.
  return static_cast<int32_t>(SL_STATUS_INVALID_PARAMETER);
}

// The firmware's verdict on the write held by write(). Status 0 stores the value and sends the
// response; any other status goes to the central as the ATT error code and the held value is
// dropped.
int32_t nwp_ble_write_response(const uint8_t *address, uint8_t status) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  Link &l = link();
  if (!l.write_pending) return RSI_ERROR_BLE_NO_WRITE_PENDING;
  l.write_pending = false;
  if (status != 0) {
    error(kWriteReq, l.write_handle, status);
    return 0;
  }
  // The attribute is looked up again by its handle, as the link keeps no pointer to it.
  if (Attribute *a = find(l.write_handle)) store(l.write_handle, *a, l.write_value);
  send_frame(kBleCidAtt, {kWriteRsp});
  return 0;
}

// The other way to refuse a held write. It must name the handle of that write, and a code of 0 is
// turned down because it would be no error.
int32_t nwp_ble_error_response(const uint8_t *address, uint16_t handle, uint8_t opcode, uint8_t code) {
  if (!is_link_central(address)) return RSI_ERROR_BLE_NOT_CONNECTED;
  Link &l = link();
  if (!l.write_pending || handle != l.write_handle || code == 0) return RSI_ERROR_BLE_NO_WRITE_PENDING;
  l.write_pending = false;
  error(opcode, handle, code);
  return 0;
}

// An unknown handle and an attribute with an empty value both give an empty vector.
std::vector<uint8_t> nwp_ble_sim_attribute(uint16_t handle) {
  const Attribute *a = find(handle);
  return a == nullptr ? std::vector<uint8_t>{} : a->value;
}
