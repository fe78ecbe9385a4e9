// The host link's fixed-size frame and the link's own two-byte meta frame.
//
// Every frame is 1024 bytes: channel byte, payload length (u16 LE, at most
// 1019), payload, padding that nothing reads, and a CRC-16 over the header
// and payload stored LE in the last two bytes. There is no start marker, so
// the two ends stay aligned only by counting bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace host_intercom {

inline constexpr size_t kFrameSize = 1024;
inline constexpr size_t kHeaderSize = 3;
inline constexpr size_t kMaxPayload = 1019;
inline constexpr size_t kCheckOffset = 1022;

// Channels 0..10 carry the services' payloads; 11 is the meta channel.
inline constexpr uint8_t kChannelCount = 11;
inline constexpr uint8_t kMetaChannel = 11;

enum class ChannelId : uint8_t {
  Input = 0,
  WifiControl = 1,
  WifiData = 2,
  StatusLights = 3,
  Cli = 4,
  Ble = 5,
  CryptoBackup = 6,
  TlsCrypto = 7,
  Matter = 8,
  SlInfo = 9,
  Debug = 10,
};

using Frame = std::array<uint8_t, kFrameSize>;

// Name of channel `id` as the device logs it ("Wifi", "SlInfo", ...); "Meta"
// for 11 and "?" above. Thread-safe.
std::string_view channel_name(uint8_t id);

// Writes header, the first min(data.size(), 1019) bytes of `data` and the
// check into `frame`; the padding is left as it was. Returns the number of
// payload bytes taken. Thread-safe (touches only its arguments).
size_t build_frame(Frame& frame, uint8_t channel, std::span<const uint8_t> data);

// Splits `data` into frames the way the device's sender does: full frames of
// 1019 bytes and a last one with the rest (none for empty data). Padding is
// zero. Thread-safe.
std::vector<Frame> split_into_frames(uint8_t channel, std::span<const uint8_t> data);

enum class FrameError : uint8_t {
  None,
  SizeTooLarge,  // stored payload length 1020 or more
  BadCheck,      // stored check differs from the computed one
};

// A checked view into a received frame; `payload` points into that frame.
struct FrameView {
  uint8_t channel = 0;
  std::span<const uint8_t> payload;
};

struct ParsedFrame {
  FrameError error = FrameError::None;
  FrameView view;            // valid only when error is None
  uint16_t stored_size = 0;  // as found in the header
  uint16_t stored_check = 0;
  uint16_t computed_check = 0;  // 0 when the size is too large
};

// Checks a received frame and returns its view. Thread-safe.
ParsedFrame parse_frame(std::span<const uint8_t, kFrameSize> frame);

// Meta channel payload: type byte, then a channel id (ChannelReady) or 0.
enum class MetaType : uint8_t { ChannelReady = 0, Heartbeat = 1 };
inline constexpr size_t kMetaSize = 2;

enum class MetaError : uint8_t {
  None,
  WrongSize,           // payload is not exactly 2 bytes
  UnknownType,         // neither ChannelReady nor Heartbeat
  ChannelOutOfRange,   // ChannelReady naming a channel above 10
};

struct MetaMessage {
  MetaError error = MetaError::None;
  MetaType type = MetaType::Heartbeat;
  uint8_t channel = 0;  // ChannelReady only
};

// Reads a meta payload. A heartbeat's second byte is not checked, as the
// device does not check it either. Thread-safe.
MetaMessage parse_meta(std::span<const uint8_t> payload);

// Meta payloads. Thread-safe.
std::array<uint8_t, kMetaSize> channel_ready_payload(uint8_t channel);
std::array<uint8_t, kMetaSize> heartbeat_payload();

}  // namespace host_intercom
