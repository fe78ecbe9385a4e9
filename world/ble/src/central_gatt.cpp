// The central's discovery: primary services by group, characteristics by
// type within each, then the descriptors between one value and the next
// declaration.
#include "world/ble_central.h"

namespace world::ble {
namespace {

enum : uint8_t {
  kErrorRsp = 0x01,
  kFindInfoReq = 0x04,
  kFindInfoRsp = 0x05,
  kReadByTypeReq = 0x08,
  kReadByTypeRsp = 0x09,
  kReadByGroupReq = 0x10,
  kReadByGroupRsp = 0x11,
};

constexpr uint16_t kPrimaryService = 0x2800;
constexpr uint16_t kCharacteristic = 0x2803;
// UUID 0x2902 as it arrives, least significant byte first, so it compares directly with the bytes
// cut from a response.
const Bytes kCccdUuid = {0x02, 0x29};

void put16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Least significant byte first: 34 12 reads as 0x1234. Both bytes must exist; the callers' loop
// bounds see to that.
uint16_t get16(const Bytes &b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

Bytes range_request(uint8_t opcode, uint16_t start, uint16_t end) {
  Bytes pdu = {opcode};
  put16(pdu, start);
  put16(pdu, end);
  return pdu;
}

// An error response that ends an iteration (nothing more found).
bool ends_search(const Bytes &rsp) { return rsp[0] == kErrorRsp && rsp.size() >= 5 && rsp[4] == 0x0A; }

}  // namespace

void Central::discover() {
  queue([this] {
    // Cleared inside the queued step rather than at the call, so earlier results stay until this
    // discovery runs.
    services_.clear();
    discover_services(1);
  });
}

void Central::discover_services(uint16_t from) {
  Bytes pdu = range_request(kReadByGroupReq, from, 0xFFFF);
  put16(pdu, kPrimaryService);
  send_att(std::move(pdu), [this](const Bytes &rsp) {
    // "Nothing found" is the normal end of this stage, and the characteristics of the first
    // service come next.
    if (ends_search(rsp)) return discover_characteristics(0, 0);
    // Another error code or a malformed answer fails the whole operation; services found so far
    // stay in services_. An entry has at least 6 bytes: start, end and a 2-byte UUID.
    if (rsp[0] != kReadByGroupRsp || rsp.size() < 2 || rsp[1] < 6) return finish({false, 0, {}});
    const size_t entry = rsp[1];
    uint16_t last_end = 0;
    // Only whole entries are read. With 6-byte entries a 20-byte response yields three, at offsets
    // 2, 8 and 14.
    for (size_t at = 2; at + entry <= rsp.size(); at += entry) {
      Service s;
      s.start = get16(rsp, at);
      s.end = get16(rsp, at + 2);
      s.uuid.assign(rsp.begin() + at + 4, rsp.begin() + at + entry);
      last_end = s.end;
      services_.push_back(std::move(s));
    }
    // A last service may end at 0xFFFF; adding 1 would wrap to handle 0, so the search stops here.
    if (last_end == 0xFFFF) return discover_characteristics(0, 0);
    discover_services(static_cast<uint16_t>(last_end + 1));
  });
}

void Central::discover_characteristics(size_t service, uint16_t from) {
  // Past the last service the descriptor stage starts. With no services at all it runs straight
  // through to finish_discovery().
  if (service >= services_.size()) return discover_descriptors(0, 0, 0);
  Service &s = services_[service];
  // Handle 0 is never a valid attribute handle, so from == 0 can stand for "from the service's
  // start".
  const uint16_t start = from == 0 ? s.start : from;
  if (start > s.end) return discover_characteristics(service + 1, 0);
  Bytes pdu = range_request(kReadByTypeReq, start, s.end);
  put16(pdu, kCharacteristic);
  // The callback captures the index and looks the service up again, rather than holding on to s
  // across the wait for the answer.
  send_att(std::move(pdu), [this, service](const Bytes &rsp) {
    if (ends_search(rsp)) return discover_characteristics(service + 1, 0);
    // 7 bytes is the smallest entry: declaration handle 2, properties 1, value handle 2, UUID 2. A
    // 16-byte UUID makes it 21.
    if (rsp[0] != kReadByTypeRsp || rsp.size() < 2 || rsp[1] < 7) return finish({false, 0, {}});
    const size_t entry = rsp[1];
    uint16_t last = 0;
    for (size_t at = 2; at + entry <= rsp.size(); at += entry) {
      Characteristic c;
      c.declaration = get16(rsp, at);
      c.properties = rsp[at + 2];
      c.value_handle = get16(rsp, at + 3);
      c.uuid.assign(rsp.begin() + at + 5, rsp.begin() + at + entry);
      last = c.declaration;
      services_[service].characteristics.push_back(std::move(c));
    }
    // Asks again just past the last declaration seen, since one response may not hold them all;
    // the error answer or an exhausted range moves on to the next service.
    discover_characteristics(service, static_cast<uint16_t>(last + 1));
  });
}

void Central::discover_descriptors(size_t service, size_t characteristic, uint16_t from) {
  if (service >= services_.size()) return finish_discovery();
  Service &s = services_[service];
  if (characteristic >= s.characteristics.size()) return discover_descriptors(service + 1, 0, 0);
  const Characteristic &c = s.characteristics[characteristic];
  // Descriptors lie between a value and the next declaration. With the value at 3 and the next
  // declaration at 6, the range is 4 to 5; the last characteristic's range runs to the service's
  // end.
  const uint16_t end = characteristic + 1 < s.characteristics.size()
                           ? static_cast<uint16_t>(s.characteristics[characteristic + 1].declaration - 1)
                           : s.end;
  const uint16_t start = from == 0 ? static_cast<uint16_t>(c.value_handle + 1) : from;
  // No room for descriptors: a value at 5 in a service ending at 5 gives start 6, and no request
  // is sent.
  if (start > end) return discover_descriptors(service, characteristic + 1, 0);
  send_att(range_request(kFindInfoReq, start, end), [this, service, characteristic, end](const Bytes &rsp) {
    if (ends_search(rsp)) return discover_descriptors(service, characteristic + 1, 0);
    if (rsp[0] != kFindInfoRsp || rsp.size() < 2) return finish({false, 0, {}});
    // Format 1 means 2-byte UUIDs, so entries are 4 bytes long; otherwise they carry 16-byte UUIDs
    // and are 18 bytes long.
    const size_t uuid_size = rsp[1] == 1 ? 2 : 16;
    uint16_t last = 0;
    Characteristic &ch = services_[service].characteristics[characteristic];
    for (size_t at = 2; at + 2 + uuid_size <= rsp.size(); at += 2 + uuid_size) {
      Descriptor d;
      d.handle = get16(rsp, at);
      d.uuid.assign(rsp.begin() + at + 2, rsp.begin() + at + 2 + uuid_size);
      if (d.uuid == kCccdUuid) ch.cccd = d.handle;
      last = d.handle;
      ch.descriptors.push_back(std::move(d));
    }
    // Reaching end saves a request that could find nothing, and a response without a whole entry
    // (last still 0) also moves on instead of repeating the same range.
    if (last == 0 || last >= end) return discover_descriptors(service, characteristic + 1, 0);
    discover_descriptors(service, characteristic, static_cast<uint16_t>(last + 1));
  });
}

void Central::finish_discovery() { finish(); }

}  // namespace world::ble
