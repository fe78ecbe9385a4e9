// Frame building and checking.
#include "intercom_frame.h"

#include <string.h>

static_assert(sizeof(IntercomFrame) == INTERCOM_FRAME_SIZE, "a frame is 1024 bytes");
static_assert(offsetof(IntercomFrame, data) == INTERCOM_FRAME_HEADER_SIZE, "payload at offset 3");
static_assert(offsetof(IntercomFrame, check) == 1022, "check at offset 1022");
static_assert(sizeof(IntercomMetaFrame) == 2, "a meta frame is 2 bytes");

namespace {

constexpr const char *kChannelNames[IntercomChannelIdMax] = {
    "Input", "Wifi", "WifiData", "StatusLights", "Cli", "Ble", "CryptoBackup", "TlsCrypto", "Matter", "SlInfo", "Debug",
};

}  // namespace

extern "C" {

uint16_t intercom_crc16(const uint8_t *data, size_t size) {
  // The polynomial's low part (x^2 + x + 1) has degree 2, so each byte folds
  // in with two shifts instead of a table.
  uint16_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint16_t t = static_cast<uint16_t>(data[i] ^ (crc >> 8));
    crc = static_cast<uint16_t>((crc << 8) ^ t ^ (t << 1) ^ (t << 2));
  }
  return crc;
}

size_t intercom_build_frame(IntercomFrame *frame, IntercomChannelId channel_id, const void *data, size_t data_size) {
  if (data_size > INTERCOM_FRAME_DATA_SIZE) data_size = INTERCOM_FRAME_DATA_SIZE;
  if (data_size != 0) memcpy(frame->data, data, data_size);
  frame->data_size = static_cast<uint16_t>(data_size);
  frame->channel_id = channel_id;
  frame->check = intercom_frame_get_checksum(frame);
  return data_size;
}

uint16_t intercom_frame_get_checksum(const IntercomFrame *frame) {
  // A received size can be anything; the check never reads past the payload
  // area (such a frame is invalid whatever its check).
  size_t size = frame->data_size;
  if (size > INTERCOM_FRAME_DATA_SIZE) size = INTERCOM_FRAME_DATA_SIZE;
  return intercom_crc16(reinterpret_cast<const uint8_t *>(frame), INTERCOM_FRAME_HEADER_SIZE + size);
}

bool intercom_frame_is_valid(const IntercomFrame *frame) {
  if (frame->data_size > INTERCOM_FRAME_DATA_SIZE) return false;
  return intercom_frame_get_checksum(frame) == frame->check;
}

const char *intercom_channel_name(IntercomChannelId channel_id) {
  return channel_id < IntercomChannelIdMax ? kChannelNames[channel_id] : "Unknown";
}

}  // extern "C"
