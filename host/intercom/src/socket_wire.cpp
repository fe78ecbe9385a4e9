/*
 * Encodes and decodes a byte stream of data and line-state messages, each with a type byte and a
 * 16-bit little-endian length in front. Decoder::feed accepts the stream in pieces of any size and
 * keeps an unfinished message in buffer_ for the next call. One invalid message stops the decoder
 * for good.
 */
#include "host_intercom/socket_wire.h"

#include <algorithm>

namespace host_intercom::wire {
namespace {

void put_header(MessageType type, size_t length, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(static_cast<uint8_t>(length & 0xFF));
  out.push_back(static_cast<uint8_t>(length >> 8));
}

}  // namespace

void encode_data(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  // Long input becomes several messages, and empty input writes none, as the decoder rejects a
  // data message of length 0.
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kMaxDataPayload);
    put_header(MessageType::Data, n, out);
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
  }
}

void encode_lines(bool rts_asserted, std::vector<uint8_t>& out) {
  put_header(MessageType::Lines, 1, out);
  out.push_back(rts_asserted ? kLineRts : 0);
}

std::vector<Message> Decoder::feed(std::span<const uint8_t> bytes) {
  std::vector<Message> messages;
  if (failed_) return messages;
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());

  size_t pos = 0;
  while (buffer_.size() - pos >= kMessageHeader) {
    const uint8_t type = buffer_[pos];
    const size_t length = buffer_[pos + 1] | (buffer_[pos + 2] << 8);
    const bool ok = (type == static_cast<uint8_t>(MessageType::Data) && length > 0) ||
                    (type == static_cast<uint8_t>(MessageType::Lines) && length == 1);
    // Messages decoded earlier in this call are still returned.
    if (!ok) {
      failed_ = true;
      buffer_.clear();
      return messages;
    }
    // The header stays in the buffer too and is read again once more bytes arrive.
    if (buffer_.size() - pos - kMessageHeader < length) break;
    const auto* payload = buffer_.data() + pos + kMessageHeader;
    Message& m = messages.emplace_back();
    m.type = static_cast<MessageType>(type);
    if (m.type == MessageType::Data) {
      m.data.assign(payload, payload + length);
    } else {
      if ((payload[0] & ~kLineRts) != 0) {
        failed_ = true;
        buffer_.clear();
        // The message was added before its flags were checked, so it is taken back.
        messages.pop_back();
        return messages;
      }
      m.rts_asserted = (payload[0] & kLineRts) != 0;
    }
    pos += kMessageHeader + length;
  }
  // Removes all decoded messages in one step after the loop.
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos));
  return messages;
}

}  // namespace host_intercom::wire
