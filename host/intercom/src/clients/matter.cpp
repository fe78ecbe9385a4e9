/*
 * Builds the fixed-size Matter frames the host sends and decodes those from the device into typed
 * messages. Every frame has its type in byte 0 and its content from byte 2. Client::on_event
 * decodes an event, remembers the latest report of each kind and still returns the message;
 * Client::send works only once the link is synchronised and the device has announced the channel.
 */
#include "host_intercom/clients/matter.h"

#include <algorithm>
#include <cstring>

#include "wire.h"

namespace host_intercom::matter {
namespace {

// The zero fill matters: it ends the texts copied in later and clears the bytes a frame type
// doesn't use.
Frame empty(FrameType type) {
  Frame frame(kFrameSize, 0);
  frame[0] = static_cast<uint8_t>(type);
  return frame;
}

// A field without a zero byte gives nullopt, so text never runs on into the next field.
std::optional<std::string> text(std::span<const uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), 0);
  if (end == field.end()) return std::nullopt;
  return std::string(field.begin(), end);
}

}  // namespace

std::optional<Frame> initialization(uint8_t hardware_version, const std::string &hardware_version_text,
                                    std::span<const uint8_t> declaration) {
  // These limits keep the copies below inside their fields; longer input is refused, not cut.
  if (declaration.size() > kMaxDeclarationSize || hardware_version_text.size() > kMaxHardwareVersionText) {
    return std::nullopt;
  }
  Frame frame = empty(FrameType::Initialization);
  frame[2] = hardware_version;
  std::memcpy(&frame[3], hardware_version_text.data(), hardware_version_text.size());
  // The text field spans bytes 3 to 23, the declaration starts at 24, and its length sits at 536,
  // which leaves 512 bytes for it. A 14-byte declaration gives the length bytes 0E 00.
  std::copy(declaration.begin(), declaration.end(), frame.begin() + 24);
  clients::put_le(frame, 536, static_cast<uint32_t>(declaration.size()), 2);
  return frame;
}

// Built on the first call and kept for the whole run, so the reference stays valid.
const std::vector<uint8_t> &test_declaration() {
  static const std::vector<uint8_t> declaration = {0x30, 0x81, 0xE9, 0x06, 0x09, 0x2A, 0x86,
                                                   0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
  return declaration;
}

Frame switch_state(SwitchState state) {
  Frame frame = empty(FrameType::SwitchState);
  frame[2] = static_cast<uint8_t>(state);
  return frame;
}

Frame startup_mode(StartupMode mode) {
  Frame frame = empty(FrameType::SwitchStartupMode);
  frame[2] = static_cast<uint8_t>(mode);
  return frame;
}

Frame reset() { return empty(FrameType::Reset); }
Frame commission() { return empty(FrameType::Commission); }

std::optional<Message> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kFrameSize) return std::nullopt;
  switch (static_cast<FrameType>(payload[0])) {
    case FrameType::BackendReady:
      return BackendReady{};
    case FrameType::SwitchState:
      // Checked before the cast; describe() and other users can then rely on a named state.
      if (payload[2] > static_cast<uint8_t>(SwitchState::On)) return std::nullopt;
      return SwitchStateReport{static_cast<SwitchState>(payload[2])};
    case FrameType::PairingCodes: {
      // The QR text takes bytes 3 to 258 and the manual code 259 to 285. Both need their
      // terminator even when the success byte is 0.
      auto qr = text(payload.subspan(3, 256));
      auto manual = text(payload.subspan(259, 27));
      if (!qr || !manual) return std::nullopt;
      return PairingCodes{payload[2] != 0, std::move(*qr), std::move(*manual)};
    }
    case FrameType::CommissionStatus:
      if (payload[2] > static_cast<uint8_t>(CommissioningStatus::Failed)) return std::nullopt;
      return CommissionStatus{static_cast<CommissioningStatus>(payload[2])};
    case FrameType::FabricCountUpdate:
      return FabricCount{payload[2]};
    // Other types, such as Reset, are refused here even though the host sends them.
    default:
      return std::nullopt;
  }
}

std::optional<Message> from_event(const Event &event) {
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload) return std::nullopt;
  return decode(*payload);
}

// std::visit needs an overload for each kind of message, so a new kind without one fails to
// compile.
std::string describe(const Message &message) {
  struct Describe {
    std::string operator()(const BackendReady &) const { return "Matter backend ready"; }
    std::string operator()(const SwitchStateReport &m) const {
      return m.state == SwitchState::On ? "light on" : m.state == SwitchState::Off ? "light off" : "light unknown";
    }
    std::string operator()(const PairingCodes &m) const {
      if (!m.success) return "pairing codes unavailable";
      return "manual pairing code " + m.manual_code + ", QR " + m.qr_code;
    }
    std::string operator()(const CommissionStatus &m) const {
      // Indexed by the status value, so the order must follow the enum. decode() lets nothing
      // above Failed through; a message built by hand must keep to that too.
      static const char *const names[] = {"never started", "started", "complete", "failed"};
      return std::string("commissioning ") + names[static_cast<uint8_t>(m.status)];
    }
    std::string operator()(const FabricCount &m) const { return "fabrics: " + std::to_string(m.count); }
  };
  return std::visit(Describe{}, message);
}

bool Client::ready() const { return engine_.state() == LinkState::Synchronised && engine_.device_announced(kChannel); }

bool Client::send(const Frame &frame) { return ready() && engine_.send(kChannel, frame); }

// Events that aren't a valid message on this channel change nothing. backend_ready_ is only ever
// set here, not cleared.
std::optional<Message> Client::on_event(const Event &event) {
  auto message = from_event(event);
  if (!message) return std::nullopt;
  if (std::holds_alternative<BackendReady>(*message)) backend_ready_ = true;
  if (const auto *m = std::get_if<SwitchStateReport>(&*message)) switch_state_ = m->state;
  if (const auto *m = std::get_if<FabricCount>(&*message)) fabric_count_ = m->count;
  if (const auto *m = std::get_if<CommissionStatus>(&*message)) commissioning_status_ = m->status;
  // Copies the codes, since the message is still returned whole.
  if (const auto *m = std::get_if<PairingCodes>(&*message)) pairing_codes_ = *m;
  return message;
}

}  // namespace host_intercom::matter
