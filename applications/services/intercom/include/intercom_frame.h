// The host link's frame: 1024 bytes in both directions, a channel byte, an
// unaligned payload length, the payload and a CRC-16 over header and
// payload. No start byte, no escaping: each DMA transfer is one frame.
// Channel 11 carries the link's own two-byte meta frames.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define INTERCOM_FRAME_SIZE 1024u
#define INTERCOM_FRAME_HEADER_SIZE 3u
#define INTERCOM_FRAME_DATA_SIZE 1019u

typedef enum {
  IntercomChannelIdInput = 0,
  IntercomChannelIdWifiControl = 1,
  IntercomChannelIdWifiData = 2,
  IntercomChannelIdStatusLights = 3,
  IntercomChannelIdCli = 4,
  IntercomChannelIdBle = 5,
  IntercomChannelIdCryptoBackup = 6,
  IntercomChannelIdTlsCrypto = 7,
  IntercomChannelIdMatter = 8,
  IntercomChannelIdSlInfo = 9,
  IntercomChannelIdDebug = 10,
  IntercomChannelIdMax = 11,  // the meta channel
} IntercomChannelIdValue;
typedef uint8_t IntercomChannelId;

typedef struct __attribute__((packed)) {
  uint8_t channel_id;
  uint16_t data_size;  // 0..1019
  uint8_t data[INTERCOM_FRAME_DATA_SIZE];
  uint16_t check;  // CRC-16 over the first 3 + data_size bytes
} IntercomFrame;

typedef enum {
  IntercomMetaFrameTypeChannelReady = 0,
  IntercomMetaFrameTypeHeartbeat = 1,
  IntercomMetaFrameTypeMax = 2,
} IntercomMetaFrameTypeValue;
typedef uint8_t IntercomMetaFrameType;

// The payload of channel 11, exactly 2 bytes.
typedef struct __attribute__((packed)) {
  IntercomMetaFrameType type;
  struct {
    IntercomChannelId channel_id;  // ChannelReady: 0..10; Heartbeat: 0
  } channel_ready;
} IntercomMetaFrame;

// CRC-16, polynomial 0x0007, initial 0, not reflected, no final XOR
// ("123456789" gives 0xEF6F). Thread-safe and interrupt-safe.
uint16_t intercom_crc16(const uint8_t *data, size_t size);

// Copies up to 1019 bytes of `data` into the frame, stores the size and the
// channel and the check; the bytes after the payload are left as they are.
// Returns the payload bytes taken. Thread-safe and interrupt-safe on a frame
// the caller owns.
size_t intercom_build_frame(IntercomFrame *frame, IntercomChannelId channel_id, const void *data, size_t data_size);

// The CRC-16 over the first data_size + 3 bytes as stored; a stored size
// above 1019 covers only the 1022 bytes before the check. Thread-safe and
// interrupt-safe.
uint16_t intercom_frame_get_checksum(const IntercomFrame *frame);

// False for a size of 1020 or more; otherwise whether the check matches.
// Thread-safe and interrupt-safe.
bool intercom_frame_is_valid(const IntercomFrame *frame);

// The channel's name in log lines ("Input", "Wifi", ...); "Unknown" for 11
// and above. Thread-safe and interrupt-safe.
const char *intercom_channel_name(IntercomChannelId channel_id);

#ifdef __cplusplus
}
#endif
