/*
 * Packs BLE frames into bytes and back, keeps the host's copy of every characteristic value, and
 * words frames for people. A received event goes through from_event to a Frame;
 * Mirror::on_device_frame applies it and returns an Outcome with the new state, the values written
 * and a reply. In the other direction init_frame, update_frame or system_request builds a Frame,
 * and Client::send encodes it and hands it to the engine. The Mirror sends nothing itself, so its
 * caller must send each frame it gets back. System and service frames share one header, and its
 * source field decides how the data is read.
 */
#include "host_intercom/clients/ble.h"

#include <cctype>
#include <cstdio>

#include "wire.h"

namespace host_intercom::ble {
namespace {

using clients::get_le;

// The vector grows first because put_le writes into bytes that already exist. With 3 bytes in
// `out` and a 2-byte value, the size becomes 5 and the value goes in at offset 3.
void append_le(std::vector<uint8_t> &out, uint32_t value, size_t bytes) {
  out.resize(out.size() + bytes);
  clients::put_le(out, out.size() - bytes, value, bytes);
}

void put16(std::vector<uint8_t> &out, uint16_t v) { append_le(out, v, 2); }
void put32(std::vector<uint8_t> &out, uint32_t v) { append_le(out, v, 4); }
uint16_t get16(std::span<const uint8_t> in, size_t at) { return static_cast<uint16_t>(get_le(in, at, 2)); }
uint32_t get32(std::span<const uint8_t> in, size_t at) { return get_le(in, at, 4); }

// A row's position in these tables is the index that records carry on the wire, so rows can't be
// reordered freely. A max_size of 0 means no fixed size.
constexpr CharacteristicInfo kDeviceInfo[] = {
    {"Serial Number", 0, false}, {"Hardware Revision", 0, false}, {"Software Revision", 0, false}};
constexpr CharacteristicInfo kBattery[] = {{"Battery Level", 1, false}, {"Battery Status", 3, false}};
constexpr CharacteristicInfo kNordic[] = {{"Uart Rx", 237, true}, {"Uart Tx", 237, false}, {"Uart Cnt", 4, true}};
constexpr CharacteristicInfo kHm10[] = {{"HM10 Rx", 237, true}, {"HM10 Tx", 237, false}};

// Device Information values have no size of their own on the device: the
// first value sets it. The frame's limit is what bounds them here.
constexpr size_t kFreeSizeLimit = kMaxFrameSize - kHeaderSize - 4 - kRecordHeaderSize;

// Turns a max_size of 0 into the free limit, which leaves room for the header, the 4-byte record
// count and one record header. Battery Level is held to 1 byte, Serial Number only to the free
// limit.
size_t size_limit(const CharacteristicInfo &info) { return info.max_size != 0 ? info.max_size : kFreeSizeLimit; }

std::string hex(std::span<const uint8_t> bytes, size_t shown = 16) {
  std::string out;
  // Room for a space, two digits and the terminator.
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < shown; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    out += buf;
  }
  // Marks a cut: 17 bytes give sixteen pairs and then the dots, while 16 bytes give just the
  // pairs.
  if (bytes.size() > shown) out += " ...";
  return out;
}

// Text when every byte prints, else hexadecimal.
std::string shown_value(std::span<const uint8_t> bytes) {
  // An unsigned byte keeps the argument in the range isprint is defined for. An empty value has no
  // byte to fail the test, so it shows as a pair of quotes.
  for (uint8_t b : bytes) {
    if (!std::isprint(b)) return hex(bytes);
  }
  return "\"" + std::string(bytes.begin(), bytes.end()) + "\"";
}

}  // namespace

std::vector<uint8_t> encode(const Frame &frame) {
  std::vector<uint8_t> out;
  out.reserve(kHeaderSize + frame.data.size());
  out.push_back(frame.header.result ? 1 : 0);
  out.push_back(frame.header.command);
  put16(out, frame.header.service_index);
  put32(out, frame.header.num);
  out.push_back(static_cast<uint8_t>(frame.header.source));
  out.push_back(static_cast<uint8_t>(frame.header.frame_type));
  put32(out, static_cast<uint32_t>(frame.data.size()));
  out.insert(out.end(), frame.data.begin(), frame.data.end());
  return out;
}

// Gives nullopt when the payload is shorter than the header or than the data it claims; bytes past
// the claimed size are ignored. Source and type are cast unchecked, so users of the Frame must
// allow for values without an enumerator.
std::optional<Frame> decode(std::span<const uint8_t> payload) {
  if (payload.size() < kHeaderSize) return std::nullopt;
  Frame frame;
  Header &h = frame.header;
  h.result = payload[0] != 0;
  h.command = payload[1];
  h.service_index = get16(payload, 2);
  h.num = get32(payload, 4);
  h.source = static_cast<Source>(payload[8]);
  h.frame_type = static_cast<FrameType>(payload[9]);
  h.data_size = get32(payload, 10);
  // The first check guarantees that this subtraction can't wrap. Comparing with what remains also
  // avoids a sum that a huge data_size could overflow.
  if (h.data_size > payload.size() - kHeaderSize) return std::nullopt;
  frame.data.assign(payload.begin() + kHeaderSize, payload.begin() + kHeaderSize + h.data_size);
  return frame;
}

// Layout: a 4-byte count, then for each record index (2), value size (2), type (1), seq (4) and
// the value. A single record with a 1-byte value takes 4 + 9 + 1 = 14 bytes. A value must fit the
// 16-bit size field.
std::vector<uint8_t> encode_records(const std::vector<Record> &records) {
  std::vector<uint8_t> out;
  put32(out, static_cast<uint32_t>(records.size()));
  for (const Record &r : records) {
    put16(out, r.index);
    put16(out, static_cast<uint16_t>(r.value.size()));
    out.push_back(static_cast<uint8_t>(r.type));
    put32(out, r.seq);
    out.insert(out.end(), r.value.begin(), r.value.end());
  }
  return out;
}

// All or nothing: one truncated record discards those before it too. The count isn't used to
// reserve memory, so an inflated count just ends at the first record that isn't there. Bytes after
// the last record are ignored.
std::optional<std::vector<Record>> decode_records(std::span<const uint8_t> data) {
  if (data.size() < 4) return std::nullopt;
  const uint32_t count = get32(data, 0);
  std::vector<Record> records;
  size_t at = 4;
  for (uint32_t n = 0; n < count; ++n) {
    // `at` moves only after a check that the bytes exist, so it never passes data.size() and the
    // subtraction can't wrap.
    if (data.size() - at < kRecordHeaderSize) return std::nullopt;
    Record r;
    r.index = get16(data, at);
    const uint16_t size = get16(data, at + 2);
    r.type = static_cast<FrameType>(data[at + 4]);
    r.seq = get32(data, at + 5);
    at += kRecordHeaderSize;
    if (data.size() - at < size) return std::nullopt;
    r.value.assign(data.begin() + at, data.begin() + at + size);
    at += size;
    records.push_back(std::move(r));
  }
  return records;
}

// Takes exactly kStateSize bytes: the status, then the central's name up to the first zero or the
// end, so a name that fills the field needs no terminator. A zero in byte 1 leaves the name empty.
std::optional<State> decode_state(std::span<const uint8_t> data) {
  if (data.size() != kStateSize) return std::nullopt;
  State state;
  state.status = static_cast<Status>(data[0]);
  for (size_t n = 1; n < kStateSize && data[n] != 0; ++n) state.central.push_back(static_cast<char>(data[n]));
  return state;
}

// service_index and num keep the Frame's defaults; on_device_frame doesn't read them on system
// frames either.
Frame system_request(SystemCommand command, std::vector<uint8_t> data) {
  Frame frame;
  frame.header.result = true;
  frame.header.command = static_cast<uint8_t>(command);
  frame.header.source = Source::System;
  frame.header.frame_type = FrameType::Request;
  frame.data = std::move(data);
  return frame;
}

// The name goes out without a terminator, as the frame's data size gives its length. Its length
// isn't checked here.
Frame rename_request(std::string_view name) {
  return system_request(SystemCommand::SetDeviceName, std::vector<uint8_t>(name.begin(), name.end()));
}

const char *status_name(Status status) {
  switch (status) {
    case Status::Reset: return "Reset";
    case Status::Initialization: return "Initialization";
    case Status::Ready: return "Ready";
    case Status::Advertising: return "Advertising";
    case Status::Connectable: return "Connectable";
    case Status::Connected: return "Connected";
    case Status::Error: return "Error";
  }
  // Reached when a status cast from a wire byte matches no enumerator.
  return "unknown";
}

const char *command_name(SystemCommand command) {
  switch (command) {
    case SystemCommand::Unknown: return "Unknown";
    case SystemCommand::Init: return "Init";
    case SystemCommand::Deinit: return "Deinit";
    case SystemCommand::Enable: return "Enable";
    case SystemCommand::Disable: return "Disable";
    case SystemCommand::GetStatus: return "GetStatus";
    case SystemCommand::SetStatus: return "SetStatus";
    case SystemCommand::ForgetPairing: return "ForgetPairing";
    case SystemCommand::SetDeviceName: return "SetDeviceName";
  }
  return "unknown";
}

// The spans view static tables, so they stay valid for the whole run. An unknown service gives an
// empty span, over which loops do nothing.
std::span<const CharacteristicInfo> characteristics(Service service) {
  switch (service) {
    case Service::DeviceInfo: return kDeviceInfo;
    case Service::Battery: return kBattery;
    case Service::NordicUart: return kNordic;
    case Service::Hm10Uart: return kHm10;
  }
  return {};
}

const char *service_name(Service service) {
  switch (service) {
    case Service::DeviceInfo: return "Device Information";
    case Service::Battery: return "Battery Service";
    case Service::NordicUart: return "Nordic UART";
    case Service::Hm10Uart: return "HM10 UART";
  }
  return "unknown";
}

std::optional<Service> service_from_word(std::string_view word) {
  if (word == "info" || word == "device-info") return Service::DeviceInfo;
  if (word == "battery") return Service::Battery;
  if (word == "nordic" || word == "uart") return Service::NordicUart;
  if (word == "hm10") return Service::Hm10Uart;
  return std::nullopt;
}

// Fixes the number of values for each service, which the later index checks compare against.
// Values start as max_size zeros, so Battery Status is three zero bytes and the free-size ones are
// empty.
Mirror::Mirror() {
  for (size_t s = 0; s < kServiceCount; ++s) {
    for (const CharacteristicInfo &info : characteristics(static_cast<Service>(s))) {
      values_[s].push_back({std::vector<uint8_t>(info.max_size, 0), 0, false});
    }
  }
}

// Puts all start values of a service into one frame and skips indices the service doesn't have. An
// empty list still gives a valid frame with a record count of 0.
Frame Mirror::init_frame(Service service, const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> &values) {
  const size_t s = static_cast<size_t>(service);
  std::vector<Record> records;
  for (const auto &[index, bytes] : values) {
    if (index >= values_[s].size()) continue;
    Value &v = values_[s][index];
    v.bytes = bytes;
    // Stays set until a record from the device for this index clears it in on_device_frame.
    v.pending = true;
    // Sends seq as it stands; it moves on when the device's record comes in.
    records.push_back({index, FrameType::Request, v.seq, bytes});
  }
  Frame frame;
  frame.header = {true, static_cast<uint8_t>(ServiceCommand::Init), static_cast<uint16_t>(s), next_num(service),
                  Source::Service, FrameType::Request, 0};
  frame.data = encode_records(records);
  return frame;
}

// Gives nullopt, with the mirror unchanged, for an unknown index or a value that is empty or too
// long: 2 bytes for Battery Level are refused. An accepted value replaces the local copy at once,
// before the device has acknowledged it.
std::optional<Frame> Mirror::update_frame(Service service, uint16_t index, std::vector<uint8_t> value) {
  const size_t s = static_cast<size_t>(service);
  if (index >= values_[s].size()) return std::nullopt;
  // The index check has to come first, since indexing a span isn't bounds-checked.
  if (value.empty() || value.size() > size_limit(characteristics(service)[index])) return std::nullopt;
  Value &v = values_[s][index];
  // Copies, because `value` is moved into the record below.
  v.bytes = value;
  v.pending = true;
  Frame frame;
  frame.header = {true, static_cast<uint8_t>(ServiceCommand::Update), static_cast<uint16_t>(s), next_num(service),
                  Source::Service, FrameType::Request, 0};
  frame.data = encode_records({{index, FrameType::Request, v.seq, std::move(value)}});
  return frame;
}

// A system frame can only change the state; a service frame can bring written values, readiness
// and a reply. If its records don't decode, nothing in the mirror changes.
Mirror::Outcome Mirror::on_device_frame(const Frame &frame) {
  Outcome outcome;
  const Header &h = frame.header;
  if (h.source == Source::System) {
    const auto command = static_cast<SystemCommand>(h.command);
    if (command == SystemCommand::SetStatus || command == SystemCommand::GetStatus) {
      // Data that isn't a state leaves state_ as it was and the outcome without one.
      if (auto state = decode_state(frame.data)) outcome.state = state_ = *state;
    } else if (command == SystemCommand::Enable && frame.data.size() == 1) {
      // This answer holds just the status byte, so the central's name from the last full state is
      // kept.
      state_.status = static_cast<Status>(frame.data[0]);
      outcome.state = state_;
    } else if (command == SystemCommand::Disable && h.frame_type == FrameType::Response) {
      state_.status = Status::Ready;
      outcome.state = state_;
    }
    return outcome;
  }
  // The bound must hold before the index reaches values_ and ready_.
  if (h.source != Source::Service || h.service_index >= kServiceCount) return outcome;
  const auto service = static_cast<Service>(h.service_index);
  const size_t s = h.service_index;
  const auto records = decode_records(frame.data);
  if (!records) return outcome;
  std::vector<Record> confirmations;
  for (const Record &r : *records) {
    if (r.index >= values_[s].size()) continue;
    Value &v = values_[s][r.index];
    if (r.type == FrameType::Response) {
      // The device acknowledged our value (or, at Init, its start).
      v.seq = r.seq + 1;
      v.pending = false;
    } else if (r.type == FrameType::Request) {
      // A write from the device replaces the local value even if that one was still pending.
      v.bytes = r.value;
      v.seq = r.seq + 1;
      v.pending = false;
      outcome.written.push_back({service, r.index, r.value});
      // The confirmation echoes the record's own seq and carries no value: for a write with seq 7
      // it says 7, while our next record will carry 8.
      confirmations.push_back({r.index, FrameType::Response, r.seq, {}});
    }
  }
  // An Init answer gets here only if its records decoded, so even one without records needs the
  // 4-byte count.
  if (h.command == static_cast<uint8_t>(ServiceCommand::Init) && h.frame_type == FrameType::Response) {
    ready_[s] = true;
    outcome.service_ready = true;
  }
  // One reply confirms all writes of the frame. A frame of mere acknowledgements gets none, which
  // keeps the two sides from answering each other's answers.
  if (!confirmations.empty()) {
    Frame reply;
    reply.header = {true, static_cast<uint8_t>(ServiceCommand::Update), h.service_index, next_num(service),
                    Source::Service, FrameType::Response, 0};
    reply.data = encode_records(confirmations);
    outcome.reply = std::move(reply);
  }
  return outcome;
}

// Throws std::out_of_range for an index the service doesn't have; the service itself must be a
// valid one.
const Mirror::Value &Mirror::value(Service service, uint16_t index) const {
  return values_[static_cast<size_t>(service)].at(index);
}

// Both are needed: a synchronised link and the device's announcement of this channel.
bool Client::ready() const { return engine_.state() == LinkState::Synchronised && engine_.device_announced(kChannel); }

// False when not ready or when the engine refuses the frame; nothing is queued here for a later
// try.
bool Client::send(const Frame &frame) { return ready() && engine_.send(kChannel, encode(frame)); }

std::string describe(const Frame &frame) {
  const Header &h = frame.header;
  if (h.source == Source::System) {
    const auto command = static_cast<SystemCommand>(h.command);
    std::string text = command_name(command);
    if (command == SystemCommand::SetStatus || command == SystemCommand::GetStatus) {
      // A state that decodes makes the whole text. Otherwise the frame falls through to the
      // general wording, which shows its raw data.
      if (const auto state = decode_state(frame.data)) {
        text = "status " + std::string(status_name(state->status));
        if (!state->central.empty()) text += ", central " + state->central;
        return text;
      }
    }
    text += h.frame_type == FrameType::Response ? " answered" : " asked";
    if (!h.result) text += ", failed";
    if (command == SystemCommand::Enable && frame.data.size() == 1) {
      text += ": " + std::string(status_name(static_cast<Status>(frame.data[0])));
    } else if (!frame.data.empty()) {
      text += ": " + shown_value(frame.data);
    }
    return text;
  }
  if (h.source != Source::Service || h.service_index >= kServiceCount) return "unknown frame";
  const auto service = static_cast<Service>(h.service_index);
  const auto records = decode_records(frame.data);
  if (!records) return std::string(service_name(service)) + ": malformed records";
  std::string text;
  for (const Record &r : *records) {
    const auto chars = characteristics(service);
    // The index comes from the device and may lie outside the table.
    const char *name = r.index < chars.size() ? chars[r.index].name : "?";
    if (!text.empty()) text += "; ";
    if (r.type == FrameType::Request) {
      char head[96];
      // snprintf bounds only this head; the value is appended afterwards and so isn't cut by the
      // buffer.
      std::snprintf(head, sizeof head, "central wrote %s (%zu bytes): ", name, r.value.size());
      text += head + shown_value(r.value);
    } else {
      text += std::string(name) + " acknowledged";
    }
  }
  if (text.empty()) text = std::string(service_name(service)) + ": no records";
  return text;
}

// nullopt stands both for an event without a payload on this channel and for a payload that
// doesn't decode.
std::optional<Frame> from_event(const Event &event) {
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload) return std::nullopt;
  return decode(*payload);
}

}  // namespace host_intercom::ble
