// Framing of the host link over a Unix stream socket.
//
// A serial line carries bytes and modem lines; a socket carries only bytes,
// so both ends wrap what they say in messages:
//
//   offset 0  type    u8       0x01 Data, 0x02 Lines
//   offset 1  length  u16 LE   payload bytes that follow
//   offset 3  payload
//
// Data (length 1..65535): bytes on the line in the sender's direction, in
// order. Lines (length 1): bit 0 is the sender's RTS, 1 = asserted ("I can
// take bytes"; on the wire the line's active, low level, which the device's
// presence check counts as a low CTS sample); bits 1..7 are 0. The host's RTS is the device's CTS and the
// device's RTS the host's CTS. A side that has sent no Lines message counts
// as deasserted; each side sends Lines once on connecting and again at every
// change. Any other type, a Data message of length 0, a Lines message of
// another length or with bits 1..7 set is a protocol error: the receiver
// closes the connection.
//
// Pacing: the host writes Data only while the device's RTS is asserted, but a
// message may be on its way when the device deasserts, so the world's end
// buffers what arrives (at least 64 KiB) and plays it into the device's UART
// at the line's pace, itself honouring the device's RTS. The world's end
// sends the device's bytes as they leave its UART and honours the host's RTS
// before letting them leave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host_intercom::wire {

enum class MessageType : uint8_t { Data = 0x01, Lines = 0x02 };

inline constexpr size_t kMessageHeader = 3;
inline constexpr size_t kMaxDataPayload = 0xFFFF;
inline constexpr uint8_t kLineRts = 0x01;

struct Message {
  MessageType type = MessageType::Data;
  std::vector<uint8_t> data;  // Data
  bool rts_asserted = false;  // Lines
};

// Appends Data messages carrying `bytes` (split at 65535) to `out`.
// Thread-safe (touches only its arguments).
void encode_data(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

// Appends a Lines message to `out`. Thread-safe.
void encode_lines(bool rts_asserted, std::vector<uint8_t>& out);

// Reassembles messages from a byte stream cut anywhere. Not thread-safe.
class Decoder {
 public:
  // Adds received bytes; returns the messages completed by them. After a
  // protocol error it returns nothing more and failed() is true.
  std::vector<Message> feed(std::span<const uint8_t> bytes);

  // Whether a protocol error has been seen. Not thread-safe.
  bool failed() const { return failed_; }

 private:
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

}  // namespace host_intercom::wire
