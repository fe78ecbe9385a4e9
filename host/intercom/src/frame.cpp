/*
 * Builds and parses the fixed-size frames of the link and the two-byte messages of the meta
 * channel. A frame holds the channel, a little-endian payload size, the payload and, at a fixed
 * offset, a CRC. build_frame fills one frame and split_into_frames repeats it until the data is
 * used up; parse_frame reverses this and reports errors in its result.
 */
#include "host_intercom/frame.h"

#include <algorithm>
#include <cstring>

#include "host_intercom/crc16.h"

namespace host_intercom {
namespace {

uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void write_le16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::string_view channel_name(uint8_t id) {
  static constexpr std::string_view kNames[] = {
      "Input", "Wifi", "WifiData", "StatusLights", "Cli", "Ble",
      "CryptoBackup", "TlsCrypto", "Matter", "SlInfo", "Debug", "Meta"};
  return id <= kMetaChannel ? kNames[id] : "?";
}

// Returns how many bytes it took; the rest is the caller's to send. Space between payload and
// check is not written, so callers pass a zeroed frame.
size_t build_frame(Frame& frame, uint8_t channel, std::span<const uint8_t> data) {
  const size_t taken = std::min(data.size(), kMaxPayload);
  frame[0] = channel;
  write_le16(&frame[1], static_cast<uint16_t>(taken));
  if (taken != 0) std::memcpy(&frame[kHeaderSize], data.data(), taken);
  // Covers the header and the payload carried, not the unused space behind it.
  write_le16(&frame[kCheckOffset], crc16(std::span(frame.data(), kHeaderSize + taken)));
  return taken;
}

std::vector<Frame> split_into_frames(uint8_t channel, std::span<const uint8_t> data) {
  std::vector<Frame> frames;
  // Rounds up: kMaxPayload + 1 bytes need two frames.
  frames.reserve((data.size() + kMaxPayload - 1) / kMaxPayload);
  while (!data.empty()) {
    Frame& frame = frames.emplace_back();
    frame.fill(0);
    data = data.subspan(build_frame(frame, channel, data));
  }
  return frames;
}

ParsedFrame parse_frame(std::span<const uint8_t, kFrameSize> frame) {
  ParsedFrame parsed;
  parsed.stored_size = read_le16(&frame[1]);
  parsed.stored_check = read_le16(&frame[kCheckOffset]);
  // Checked before the CRC, whose range would otherwise run past the payload area.
  if (parsed.stored_size > kMaxPayload) {
    parsed.error = FrameError::SizeTooLarge;
    return parsed;
  }
  parsed.computed_check = crc16(frame.first(kHeaderSize + parsed.stored_size));
  if (parsed.computed_check != parsed.stored_check) {
    parsed.error = FrameError::BadCheck;
    return parsed;
  }
  parsed.view.channel = frame[0];
  // The view points into `frame` and is valid only as long as its bytes are.
  parsed.view.payload = frame.subspan(kHeaderSize, parsed.stored_size);
  return parsed;
}

MetaMessage parse_meta(std::span<const uint8_t> payload) {
  MetaMessage msg;
  if (payload.size() != kMetaSize) {
    msg.error = MetaError::WrongSize;
    return msg;
  }
  switch (payload[0]) {
    case static_cast<uint8_t>(MetaType::ChannelReady):
      msg.type = MetaType::ChannelReady;
      msg.channel = payload[1];
      if (msg.channel >= kChannelCount) msg.error = MetaError::ChannelOutOfRange;
      break;
    case static_cast<uint8_t>(MetaType::Heartbeat):
      msg.type = MetaType::Heartbeat;
      // The second byte of a heartbeat is not examined.
      break;
    default:
      msg.error = MetaError::UnknownType;
      break;
  }
  return msg;
}

std::array<uint8_t, kMetaSize> channel_ready_payload(uint8_t channel) {
  return {static_cast<uint8_t>(MetaType::ChannelReady), channel};
}

std::array<uint8_t, kMetaSize> heartbeat_payload() {
  return {static_cast<uint8_t>(MetaType::Heartbeat), 0};
}

}  // namespace host_intercom
