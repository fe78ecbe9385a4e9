// Host client of the device's TLS crypto service (channel 7): a certificate
// from the device's key store, or an ECDSA P-256 signature with SHA-256 over
// a message of up to 800 bytes made by a device key that never leaves the
// device.
//
// Wire format (little-endian): a request is 812 bytes (type, pad, id u16,
// key id, 3 pad, 800 message bytes, message length u32), a response 808
// (type, status, id u16, then 800 certificate bytes and their length u32,
// or 80 signature bytes and their length u32 in the same place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::tls_crypto {

inline constexpr uint8_t kChannel = 7;
inline constexpr size_t kRequestSize = 812;
inline constexpr size_t kResponseSize = 808;
inline constexpr size_t kMessageMax = 800;
inline constexpr size_t kCertificateMax = 800;
inline constexpr size_t kSignatureMax = 80;

enum class RequestType : uint8_t { GetCertificate = 0, SignMessage = 1 };
// The device's keys and certificates: its TLS identity and the intermediate
// CA that issued it.
enum class KeyId : uint8_t { Intermediate = 0, Device = 1 };
enum class Status : uint8_t { Ok = 0, ErrorTimeout = 1, ErrorInternal = 2 };

struct Request {
  uint8_t type = 0;  // RequestType, or any value
  uint16_t id = 0;
  uint8_t key_id = 0;  // KeyId, or any value
  std::vector<uint8_t> message;  // at most 800 bytes are carried
  std::optional<uint32_t> length;  // the length field; the message's size when unset
};

// The 812 bytes of a request. Thread-safe.
std::vector<uint8_t> encode(const Request &request);

struct Response {
  uint8_t type = 0;
  uint8_t status = 0;
  uint16_t id = 0;
  // Ok: the certificate (GetCertificate) or the DER signature (SignMessage);
  // empty on a failure or when the stated length exceeds its field.
  std::vector<uint8_t> data;
};

// A response, or nothing when the payload is not 808 bytes. Thread-safe.
std::optional<Response> decode(std::span<const uint8_t> payload);

// One request outstanding at a time; ids count up from 1.
// Not thread-safe: one thread drives the client with its engine.
class Client {
 public:
  // Announces channel 7 and sets its record size; before engine.start().
  static void attach(host_intercom::Engine &engine);

  // Queues a request; false (nothing queued) while one is outstanding, when
  // the message exceeds 800 bytes, or when the engine cannot send yet
  // (link not up, channel not announced by the device).
  bool request_certificate(host_intercom::Engine &engine, KeyId key);
  bool request_signature(host_intercom::Engine &engine, KeyId key, std::span<const uint8_t> message);

  // Takes one engine event; returns the outstanding request's response when
  // this event carries it. Responses with another id are ignored.
  std::optional<Response> on_event(const host_intercom::Event &event);

  bool busy() const { return outstanding_.has_value(); }
  std::optional<uint16_t> outstanding_id() const { return outstanding_; }

 private:
  bool queue(host_intercom::Engine &engine, const Request &request);

  uint16_t next_id_ = 1;
  std::optional<uint16_t> outstanding_;
};

}  // namespace host_intercom::tls_crypto
