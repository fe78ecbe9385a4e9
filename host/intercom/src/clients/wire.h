// What the channel clients share: the payload of a frame or record on one
// channel, and little-endian fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "host_intercom/engine.h"

namespace host_intercom::clients {

// The payload of a frame (unsized channel) or a whole record (sized) on
// `channel`, if `event` is one. Thread-safe.
inline std::optional<std::span<const uint8_t>> payload_on(const Event &event, uint8_t channel) {
  if (const auto *r = std::get_if<event::RecordReceived>(&event)) {
    if (r->channel == channel) return std::span<const uint8_t>(r->record);
  } else if (const auto *f = std::get_if<event::FrameReceived>(&event)) {
    if (f->channel == channel) return std::span<const uint8_t>(f->payload);
  }
  return std::nullopt;
}

inline void put_le(std::vector<uint8_t> &out, size_t at, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline uint32_t get_le(std::span<const uint8_t> in, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint32_t>(in[at + i]) << (8 * i);
  return value;
}

}  // namespace host_intercom::clients
