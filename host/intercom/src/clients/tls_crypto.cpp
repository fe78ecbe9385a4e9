/*
 * Encodes certificate and signing requests, and matches the device's responses to them by id.
 * attach must run first, so that the channel is announced and its responses arrive as whole
 * records. A request is remembered in outstanding_ once the engine has taken it, and on_event
 * clears that when the response with the same id comes in. Until then further requests are
 * refused.
 */
#include "host_intercom/clients/tls_crypto.h"

#include <algorithm>
#include <variant>

#include "wire.h"

namespace host_intercom::tls_crypto {
namespace {

constexpr size_t kMessageOffset = 8;
constexpr size_t kLengthOffset = kMessageOffset + kMessageMax;  // 808
constexpr size_t kDataOffset = 4;

}  // namespace

std::vector<uint8_t> encode(const Request &request) {
  std::vector<uint8_t> out(kRequestSize, 0);
  out[0] = request.type;
  clients::put_le(out, 2, request.id, 2);
  out[4] = request.key_id;
  // At most 800 bytes are copied, yet the length field states the full message size, or
  // request.length if that is set.
  const size_t carried = std::min(request.message.size(), kMessageMax);
  std::copy_n(request.message.begin(), carried, out.begin() + kMessageOffset);
  clients::put_le(out, kLengthOffset, request.length.value_or(static_cast<uint32_t>(request.message.size())), 4);
  return out;
}

std::optional<Response> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kResponseSize) return std::nullopt;
  Response r;
  r.type = payload[0];
  r.status = payload[1];
  r.id = static_cast<uint16_t>(payload[2] | (payload[3] << 8));
  // With any other status only type, status and id are filled in, and data is not read.
  if (r.status != static_cast<uint8_t>(Status::Ok)) return r;
  size_t capacity = 0, length_at = 0;
  if (r.type == static_cast<uint8_t>(RequestType::GetCertificate)) {
    capacity = kCertificateMax;
    length_at = kDataOffset + kCertificateMax;
  } else if (r.type == static_cast<uint8_t>(RequestType::SignMessage)) {
    capacity = kSignatureMax;
    length_at = kDataOffset + kSignatureMax;
  } else {
    return r;
  }
  const uint32_t length = clients::get_le(payload, length_at, 4);
  // A stated length above the field's capacity leaves data empty, so nothing behind the field is
  // read.
  if (length <= capacity) r.data.assign(payload.begin() + kDataOffset, payload.begin() + kDataOffset + length);
  return r;
}

void Client::attach(host_intercom::Engine &engine) {
  engine.announce(kChannel);
  engine.records().set_record_size(kChannel, kResponseSize);
}

bool Client::queue(host_intercom::Engine &engine, const Request &request) {
  if (outstanding_) return false;
  if (!engine.send(kChannel, encode(request))) return false;
  // Set only after the engine accepted the request, so a failed send leaves the client free to try
  // again.
  outstanding_ = request.id;
  return true;
}

bool Client::request_certificate(host_intercom::Engine &engine, KeyId key) {
  Request r;
  r.type = static_cast<uint8_t>(RequestType::GetCertificate);
  r.id = next_id_;
  r.key_id = static_cast<uint8_t>(key);
  if (!queue(engine, r)) return false;
  // Advanced only on success; a refused request does not use up an id.
  ++next_id_;
  return true;
}

bool Client::request_signature(host_intercom::Engine &engine, KeyId key, std::span<const uint8_t> message) {
  if (message.size() > kMessageMax) return false;
  Request r;
  r.type = static_cast<uint8_t>(RequestType::SignMessage);
  r.id = next_id_;
  r.key_id = static_cast<uint8_t>(key);
  r.message.assign(message.begin(), message.end());
  if (!queue(engine, r)) return false;
  ++next_id_;
  return true;
}

std::optional<Response> Client::on_event(const host_intercom::Event &event) {
  const auto payload = clients::payload_on(event, kChannel);
  if (!payload || !outstanding_) return std::nullopt;
  std::optional<Response> response = decode(*payload);
  // A response with another id is dropped and the request stays outstanding.
  if (!response || response->id != *outstanding_) return std::nullopt;
  outstanding_.reset();
  return response;
}

}  // namespace host_intercom::tls_crypto
