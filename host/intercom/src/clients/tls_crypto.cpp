#include "host_intercom/clients/tls_crypto.h"

#include <algorithm>
#include <variant>

namespace host_intercom::tls_crypto {
namespace {

constexpr size_t kMessageOffset = 8;
constexpr size_t kLengthOffset = kMessageOffset + kMessageMax;  // 808
constexpr size_t kDataOffset = 4;

void put16(std::vector<uint8_t> &out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(std::span<const uint8_t> in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return v;
}

// The payload of a frame or record on channel 7, if the event is one.
std::optional<std::span<const uint8_t>> payload_of(const host_intercom::Event &event) {
  if (const auto *r = std::get_if<host_intercom::event::RecordReceived>(&event)) {
    if (r->channel == kChannel) return std::span<const uint8_t>(r->record);
  } else if (const auto *f = std::get_if<host_intercom::event::FrameReceived>(&event)) {
    if (f->channel == kChannel) return std::span<const uint8_t>(f->payload);
  }
  return std::nullopt;
}

}  // namespace

std::vector<uint8_t> encode(const Request &request) {
  std::vector<uint8_t> out(kRequestSize, 0);
  out[0] = request.type;
  put16(out, 2, request.id);
  out[4] = request.key_id;
  const size_t carried = std::min(request.message.size(), kMessageMax);
  std::copy_n(request.message.begin(), carried, out.begin() + kMessageOffset);
  put32(out, kLengthOffset, request.length.value_or(static_cast<uint32_t>(request.message.size())));
  return out;
}

std::optional<Response> decode(std::span<const uint8_t> payload) {
  if (payload.size() != kResponseSize) return std::nullopt;
  Response r;
  r.type = payload[0];
  r.status = payload[1];
  r.id = static_cast<uint16_t>(payload[2] | (payload[3] << 8));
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
  const uint32_t length = get32(payload, length_at);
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
  outstanding_ = request.id;
  return true;
}

bool Client::request_certificate(host_intercom::Engine &engine, KeyId key) {
  Request r;
  r.type = static_cast<uint8_t>(RequestType::GetCertificate);
  r.id = next_id_;
  r.key_id = static_cast<uint8_t>(key);
  if (!queue(engine, r)) return false;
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
  const auto payload = payload_of(event);
  if (!payload || !outstanding_) return std::nullopt;
  std::optional<Response> response = decode(*payload);
  if (!response || response->id != *outstanding_) return std::nullopt;
  outstanding_.reset();
  return response;
}

}  // namespace host_intercom::tls_crypto
