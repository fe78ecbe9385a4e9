/*
 * Builds wifi requests, decodes and describes the responses, and carries Ethernet frames over a
 * second channel. WifiClient::on_event sorts incoming events by channel: control payloads go to
 * decode_response, data payloads to the framer, which joins them into frames. A payload shorter
 * than kMaxPayload marks the end of a frame, in both directions. The name tables are indexed by
 * the numbers in the messages, so their order is part of the format.
 */
#include "host_intercom/clients/wifi.h"

#include <cstdio>
#include <cstring>

namespace host_intercom::wifi {
namespace {

constexpr size_t kPayload = 4;
constexpr size_t kScanEntrySize = 36;
// The count follows the entry area: 4 + 28 * 36 = 1012, so 28 entries fit before it.
constexpr size_t kScanCountOffset = 1012;

// Lowest byte first: 34 12 with width 2 gives 0x1234. The caller must make sure that offset +
// width lies within `bytes`.
uint32_t read_le(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t n = 0; n < width; ++n) value |= static_cast<uint32_t>(bytes[offset + n]) << (8 * n);
  return value;
}

// `out` must already have its full size. Longer text is cut to the field without a terminator;
// shorter text leaves the zeros behind it in place.
void put_field(std::vector<uint8_t> &out, size_t offset, size_t field, const std::string &text) {
  std::memcpy(out.data() + offset, text.data(), std::min(text.size(), field));
}

// A value past the end of the table is shown as a number, so status 9 reads "unknown (9)".
std::string name_or_number(const char *const *names, size_t count, uint8_t value) {
  if (value < count) return names[value];
  return "unknown (" + std::to_string(value) + ")";
}

constexpr const char *kStatusNames[] = {
    "ok",          "error",        "timeout", "already connected", "already disconnected", "scan not possible",
    "access point not found", "authentication failed", "configuration failed"};
// Used both ways: security_name looks up by index, and parse_security returns the index, so "wpa2"
// gives 2.
constexpr const char *kSecurityNames[] = {"open", "wpa", "wpa2", "wep", "mixed", "wpa3", "transition", "unsupported"};
constexpr const char *kStateNames[] = {"disconnected", "connected", "reconnecting"};
constexpr const char *kTypeNames[] = {"init", "scan", "connect", "disconnect", "state"};

std::string mac_text(const std::array<uint8_t, 6> &mac) {
  // Six pairs of digits, five colons and the terminator make 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

}  // namespace

std::vector<uint8_t> encode_request(RequestType type) {
  std::vector<uint8_t> out(kRequestSize, 0);
  out[0] = static_cast<uint8_t>(type);
  return out;
}

std::vector<uint8_t> encode_connect(const std::string &ssid, const std::string &passphrase, uint8_t security) {
  std::vector<uint8_t> out = encode_request(RequestType::Connect);
  put_field(out, 1, kSsidField, ssid);
  put_field(out, 1 + kSsidField, kPassphraseField, passphrase);
  out[kRequestSize - 1] = security;
  return out;
}

std::optional<Response> decode_response(std::span<const uint8_t> bytes) {
  if (bytes.size() != kResponseSize) return std::nullopt;
  Response response;
  response.type = bytes[0];
  response.status = bytes[1];
  // An unlisted type reaches default and still yields a response, with only type and status set.
  switch (static_cast<RequestType>(response.type)) {
    case RequestType::Init:
      std::memcpy(response.mac.data(), bytes.data() + kPayload, response.mac.size());
      break;
    case RequestType::Scan: {
      const uint8_t count = bytes[kScanCountOffset];
      // A count above the limit rejects the whole response before any entry is read.
      if (count > kMaxScanEntries) return std::nullopt;
      for (size_t n = 0; n < count; ++n) {
        const size_t at = kPayload + n * kScanEntrySize;
        ScanEntry entry;
        const char *name = reinterpret_cast<const char *>(bytes.data() + at);
        // strnlen stops at the field size, since a name that fills the field has no terminator.
        entry.ssid.assign(name, strnlen(name, kSsidField));
        entry.security = bytes[at + kSsidField];
        // Scan entries hold the strength without a sign, and describe writes the minus itself: 60
        // is shown as "-60 dBm".
        entry.rssi = bytes[at + kSsidField + 1];
        response.networks.push_back(entry);
      }
      break;
    }
    case RequestType::BackendInfo:
      response.info.state = bytes[kPayload];
      std::memcpy(response.info.bssid.data(), bytes.data() + kPayload + 1, 6);
      // Unlike in a scan entry this value is signed: C4 FF FF FF gives -60. The byte between bssid
      // and rssi, at payload offset 7, is not read.
      response.info.rssi = static_cast<int32_t>(read_le(bytes, kPayload + 8, 4));
      response.info.channel = static_cast<uint16_t>(read_le(bytes, kPayload + 12, 2));
      break;
    default:
      break;
  }
  return response;
}

std::string status_name(uint8_t status) { return name_or_number(kStatusNames, std::size(kStatusNames), status); }
std::string security_name(uint8_t security) {
  return name_or_number(kSecurityNames, std::size(kSecurityNames), security);
}
std::string state_name(uint8_t state) { return name_or_number(kStateNames, std::size(kStateNames), state); }

// `security` is written only on a match; names are compared with exact case.
bool parse_security(const std::string &name, uint8_t *security) {
  for (size_t n = 0; n < std::size(kSecurityNames); ++n) {
    if (name == kSecurityNames[n]) {
      *security = static_cast<uint8_t>(n);
      return true;
    }
  }
  return false;
}

std::string describe(const Response &response) {
  std::string line = "wifi " + name_or_number(kTypeNames, std::size(kTypeNames), response.type) + ": ";
  if (response.type == static_cast<uint8_t>(RequestType::BackendInfo)) {
    line += state_name(response.info.state);
    // For this type the state comes first and a failed status follows in brackets; the other types
    // show the status alone when it is not 0.
    if (response.status != 0) return line + " (" + status_name(response.status) + ")";
    if (response.info.state == static_cast<uint8_t>(LinkState::Connected)) {
      line += ", " + mac_text(response.info.bssid) + " channel " + std::to_string(response.info.channel) + ", " +
              std::to_string(response.info.rssi) + " dBm";
    }
    return line;
  }
  line += status_name(response.status);
  if (response.status != 0) return line;
  if (response.type == static_cast<uint8_t>(RequestType::Init)) line += ", mac " + mac_text(response.mac);
  if (response.type == static_cast<uint8_t>(RequestType::Scan)) {
    line += ", " + std::to_string(response.networks.size()) + " networks";
    for (size_t n = 0; n < response.networks.size(); ++n) {
      const ScanEntry &entry = response.networks[n];
      line += (n == 0 ? ": \"" : ", \"") + entry.ssid + "\" " + security_name(entry.security) + " -" +
              std::to_string(entry.rssi) + " dBm";
    }
  }
  return line;
}

// Collects payloads until one shorter than kMaxPayload arrives, then returns the joined frame. A
// frame whose length is a multiple of kMaxPayload is therefore complete only when an empty payload
// follows.
std::optional<std::vector<uint8_t>> EthernetFramer::add(std::span<const uint8_t> payload) {
  if (!overflowed_) {
    if (partial_.size() + payload.size() > kMaxFrame) {
      // The flag stays set until the short payload that ends this frame. Without it the rest of an
      // oversized frame would be taken for the start of a new one.
      overflowed_ = true;
      partial_.clear();
    } else {
      partial_.insert(partial_.end(), payload.begin(), payload.end());
    }
  }
  if (payload.size() == kMaxPayload) return std::nullopt;
  if (overflowed_) {
    overflowed_ = false;
    ++oversized_;
    return std::nullopt;
  }
  std::vector<uint8_t> frame;
  // The swap also leaves partial_ empty for the next frame.
  frame.swap(partial_);
  // An empty payload with nothing collected before it yields no frame.
  if (frame.empty()) return std::nullopt;
  return frame;
}

std::vector<std::vector<uint8_t>> EthernetFramer::split(std::span<const uint8_t> frame) {
  std::vector<std::vector<uint8_t>> payloads;
  size_t at = 0;
  // With >=, a frame of exactly kMaxPayload bytes gives one full payload and then an empty one,
  // which add needs to see the end. An empty frame gives a single empty payload.
  while (frame.size() - at >= kMaxPayload) {
    payloads.emplace_back(frame.begin() + at, frame.begin() + at + kMaxPayload);
    at += kMaxPayload;
  }
  payloads.emplace_back(frame.begin() + at, frame.end());
  return payloads;
}

bool WifiClient::send(const std::vector<uint8_t> &request) { return engine_.send(kControlChannel, request); }

bool WifiClient::send_frame(std::span<const uint8_t> frame) {
  if (!engine_.send(kDataChannel, frame)) return false;
  // The engine splits as the device does; a last full payload needs the
  // empty one that ends the frame.
  if (frame.size() % kMaxPayload == 0) (void)engine_.send(kDataChannel, std::span<const uint8_t>());
  return true;
}

WifiClient::Seen WifiClient::on_event(const Event &event) {
  Seen seen;
  std::span<const uint8_t> payload;
  uint8_t channel = 0;
  if (const auto *frame = std::get_if<event::FrameReceived>(&event)) {
    channel = frame->channel;
    payload = frame->payload;
  } else if (const auto *record = std::get_if<event::RecordReceived>(&event)) {
    channel = record->channel;
    payload = record->record;
  } else {
    // Events other than frames and records return an empty Seen.
    return seen;
  }
  if (channel == kControlChannel) {
    seen.response = decode_response(payload);
    // Set only for control payloads that do not decode. A data payload that leaves its frame
    // unfinished returns with neither response nor malformed set.
    seen.malformed = !seen.response;
  } else if (channel == kDataChannel) {
    seen.frame = framer_.add(payload);
  }
  return seen;
}

}  // namespace host_intercom::wifi
