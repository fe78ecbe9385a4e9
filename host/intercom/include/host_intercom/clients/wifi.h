// Typed client of channels 1 and 2, the host's side of the device's Wi-Fi:
// the requests and responses as typed values, a client that sends them
// through an Engine and recognises the answers, and the channel-2 framing
// of Ethernet frames.
//
// Written from the protocol, apart from the firmware: a fault on one side
// is not mirrored on the other.
//
// Channel 1: requests of 100 bytes (type, then for Connect the SSID field
// of 34 bytes, the pass phrase field of 64 and the security mode), responses
// of 1016 bytes (type, status, two zero bytes, then a payload by type).
// Channel 2: one Ethernet frame per transfer, as payloads of 1019 bytes and
// a last, shorter one; a frame whose length is a multiple of 1019 is
// followed by an empty payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host_intercom/engine.h"
#include "host_intercom/frame.h"

namespace host_intercom::wifi {

inline constexpr uint8_t kControlChannel = 1;
inline constexpr uint8_t kDataChannel = 2;
inline constexpr size_t kRequestSize = 100;
inline constexpr size_t kResponseSize = 1016;
inline constexpr size_t kMaxScanEntries = 28;
inline constexpr size_t kSsidField = 34;
inline constexpr size_t kPassphraseField = 64;

enum class RequestType : uint8_t { Init = 0, Scan = 1, Connect = 2, Disconnect = 3, BackendInfo = 4 };

enum class Status : uint8_t {
  Ok = 0,
  Error = 1,
  Timeout = 2,
  AlreadyConnected = 3,
  AlreadyDisconnected = 4,
  ScanNotPossible = 5,
  AccessPointNotFound = 6,
  AuthenticationFailed = 7,
  ConfigurationFailed = 8,
};

enum class Security : uint8_t {
  Open = 0,
  Wpa = 1,
  Wpa2 = 2,
  Wep = 3,
  WpaWpa2Mixed = 4,
  Wpa3 = 5,
  Wpa3Transition = 6,
  Unsupported = 7,
};

enum class LinkState : uint8_t { Disconnected = 0, Connected = 1, Reconnecting = 2 };

struct ScanEntry {
  std::string ssid;
  uint8_t security = 0;  // a Security value (anything the device sent)
  uint8_t rssi = 0;      // magnitude in dB
};

struct BackendInfo {
  uint8_t state = 0;  // a LinkState value
  std::array<uint8_t, 6> bssid{};
  int32_t rssi = 0;  // dBm
  uint16_t channel = 0;
};

struct Response {
  uint8_t type = 0;    // a RequestType value
  uint8_t status = 0;  // a Status value
  std::array<uint8_t, 6> mac{};      // Init
  std::vector<ScanEntry> networks;   // Scan
  BackendInfo info;                  // BackendInfo
};

// Request images. The SSID and pass phrase are cut to their fields (34 and
// 64 bytes) and NUL-terminated when shorter. Thread-safe.
std::vector<uint8_t> encode_request(RequestType type);
std::vector<uint8_t> encode_connect(const std::string &ssid, const std::string &passphrase, uint8_t security);

// A response image; none unless it is exactly 1016 bytes with a scan count
// of at most 28. Thread-safe.
std::optional<Response> decode_response(std::span<const uint8_t> bytes);

// Names for reports ("ok", "authentication failed", "wpa2", "connected");
// "unknown (N)" for values outside the protocol. Thread-safe.
std::string status_name(uint8_t status);
std::string security_name(uint8_t security);
std::string state_name(uint8_t state);
bool parse_security(const std::string &name, uint8_t *security);

// One line for a response: "wifi init: ok, mac 02:17:91:7A:00:01",
// "wifi scan: ok, 2 networks: \"home\" wpa2 -45 dBm, ...", "wifi connect:
// authentication failed", "wifi state: connected, 02:A1:00:00:00:01 channel
// 6, -45 dBm". Thread-safe.
std::string describe(const Response &response);

// Joins channel-2 payloads into frames and splits frames into payloads.
// Not thread-safe.
class EthernetFramer {
 public:
  static constexpr size_t kMaxFrame = 1518;

  // Adds one payload; a whole frame when it ends one. A frame longer than
  // kMaxFrame is dropped (counted) and joining starts again after the next
  // short payload; an empty transfer is no frame.
  std::optional<std::vector<uint8_t>> add(std::span<const uint8_t> payload);
  // The payloads that carry `frame`.
  static std::vector<std::vector<uint8_t>> split(std::span<const uint8_t> frame);
  uint64_t oversized() const { return oversized_; }

 private:
  std::vector<uint8_t> partial_;
  bool overflowed_ = false;
  uint64_t oversized_ = 0;
};

// Sends Wi-Fi requests through an engine and picks the Wi-Fi answers and
// frames out of its events. Not thread-safe; drive it from the engine's
// thread.
class WifiClient {
 public:
  explicit WifiClient(Engine &engine) : engine_(engine) {}

  // Each queues one request; false when the link cannot take it yet (not
  // synchronised, or the device has not announced channel 1).
  bool init() { return send(encode_request(RequestType::Init)); }
  bool scan() { return send(encode_request(RequestType::Scan)); }
  bool connect(const std::string &ssid, const std::string &passphrase, uint8_t security) {
    return send(encode_connect(ssid, passphrase, security));
  }
  bool disconnect() { return send(encode_request(RequestType::Disconnect)); }

  // Sends one Ethernet frame on channel 2; false when the link cannot take
  // it.
  bool send_frame(std::span<const uint8_t> frame);

  // What an engine event means for Wi-Fi: a response on channel 1, or a
  // whole frame from channel 2.
  struct Seen {
    std::optional<Response> response;
    std::optional<std::vector<uint8_t>> frame;
    bool malformed = false;  // a channel-1 payload that is no response
  };
  Seen on_event(const Event &event);

  const EthernetFramer &framer() const { return framer_; }

 private:
  bool send(const std::vector<uint8_t> &request);
  Engine &engine_;
  EthernetFramer framer_;
};

}  // namespace host_intercom::wifi
