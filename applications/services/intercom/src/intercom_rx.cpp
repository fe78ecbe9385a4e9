// The receive thread, the meta channel and the heartbeat.
#include <stdio.h>
#include <string.h>

#include "intercom_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/thread.h"

namespace {

// Receives frames by DMA into the link's single rx_frame and passes each valid one to its
// channel's callback or to the meta handling, while a second thread sends heartbeats. The serial
// callback and the status subscription just raise flags on the receive thread, which does the
// parsing and runs the channel callbacks itself. The DMA is armed again after the current frame
// has been handled. An invalid frame, or a status other than Ok, parks the receive thread for
// good.
constexpr uint32_t kRxStackSize = 2048;
constexpr uint32_t kHeartbeatStackSize = 768;
constexpr uint32_t kHeartbeatPeriodMs = 5000;
constexpr size_t kDumpBytesPerRow = 32;

const char kMetaTag[] = "IntercomMeta";
const char kChannelTag[] = "IntercomChannel";

// The loop is what makes this final: a thread that gets resumed goes round and suspends itself
// again, so callers can rely on it not returning.
__attribute__((noreturn)) void suspend_self() {
  for (;;) vuno_thread_suspend(vuno_thread_get_current_id());
}

// The context is the receive thread's id, registered in rx_thread. The event is tested as a bit
// mask, and the work is left to the thread that the flag wakes.
void rx_isr(VunoHalSerialHandle *handle, VunoHalSerialRxEvent event, void *context) {
  vuno_assert(context != nullptr);
  if (event & VunoHalSerialRxEventData) {
    (void)vuno_thread_flags_set(static_cast<VunoThreadId>(context), IntercomRxThreadFlagFrameReceived);
  }
}

void on_state(const void *item, void *context) {
  vuno_check(item != nullptr);
  vuno_check(context != nullptr);
  if (*static_cast<const IntercomStatus *>(item) != IntercomStatusOk) {
    (void)vuno_thread_flags_set(static_cast<VunoThreadId>(context), IntercomRxThreadFlagErrorOccurred);
  }
}

// The host's frames on channel 11 are outside input: whatever breaks the
// meta rules is logged and dropped, and the link stays up.
void handle_meta(Intercom *intercom, const IntercomFrame &frame) {
  // The size must match exactly before the copy below; a shorter frame would leave part of `meta`
  // filled with bytes the sender never supplied.
  if (frame.data_size != sizeof(IntercomMetaFrame)) {
    VUNO_LOG_W(kMetaTag, "Dropped meta frame of size %u", static_cast<unsigned>(frame.data_size));
    return;
  }
  IntercomMetaFrame meta;
  memcpy(&meta, frame.data, sizeof meta);
  switch (meta.type) {
    case IntercomMetaFrameTypeChannelReady: {
      const IntercomChannelId id = meta.channel_ready.channel_id;
      // The id comes from the other side and indexes channels[], which has IntercomChannelIdMax
      // entries. The meta channel's own number, 11, is therefore refused here too.
      if (id >= IntercomChannelIdMax) {
        VUNO_LOG_W(kMetaTag, "Dropped ChannelReady for channel %u", static_cast<unsigned>(id));
        return;
      }
      (void)vuno_event_flag_set(intercom->channels[id].flags, IntercomChannelFlagReady);
      VUNO_LOG_D(kMetaTag, "OTHER side ready: %s", intercom_channel_name(id));
      return;
    }
    case IntercomMetaFrameTypeHeartbeat:
      return;
    default:
      VUNO_LOG_W(kMetaTag, "Dropped meta frame of type %u", static_cast<unsigned>(meta.type));
      return;
  }
}

// Channels whose payloads may hold secrets: Wi-Fi passphrases, key-backup
// data, TLS material. Unknown channels are treated the same.
bool is_masked(uint8_t channel_id) {
  return channel_id == IntercomChannelIdWifiControl || channel_id == IntercomChannelIdCryptoBackup ||
         channel_id == IntercomChannelIdTlsCrypto || channel_id > IntercomChannelIdMax;
}

int32_t rx_thread(void *context) {
  Intercom *intercom = static_cast<Intercom *>(context);
  vuno_hal_serial_set_rx_callback(intercom->serial, rx_isr, vuno_thread_get_current_id());
  for (;;) {
    // One receive covers one whole frame. Arming happens at the top of the loop, so a slow channel
    // callback delays the next receive.
    vuno_hal_serial_dma_rx_start(intercom->serial, reinterpret_cast<uint8_t *>(&intercom->rx_frame),
                                 INTERCOM_FRAME_SIZE);
    const uint32_t flags = vuno_thread_flags_wait(IntercomRxThreadFlagFrameReceived | IntercomRxThreadFlagErrorOccurred,
                                                  VunoFlagWaitAny, VunoWaitForever);
    // Checked before the bits are tested, so that an error value is not taken for event flags.
    vuno_check((flags & VunoFlagError) == 0);
    // The error flag wins when both are set: a frame that arrived together with a status change is
    // not delivered.
    if (flags & IntercomRxThreadFlagErrorOccurred) suspend_self();
    if (!intercom_rx_handle_frame(intercom)) {
      // The dump goes out before the status change, so that it precedes
      // the service's error lines.
      intercom_rx_dump_frame(intercom);
      intercom_set_status(intercom, IntercomStatusErrorFraming);
      suspend_self();
    }
  }
}

int32_t heartbeat_thread(void *context) {
  Intercom *intercom = static_cast<Intercom *>(context);
  IntercomMetaFrame heartbeat = {};
  heartbeat.type = IntercomMetaFrameTypeHeartbeat;
  for (;;) {
    vuno_check(intercom_tx_internal(intercom, IntercomChannelIdMax, &heartbeat, sizeof heartbeat, VunoWaitForever) ==
               sizeof heartbeat);
    vuno_delay_tick(vuno_ms_to_ticks(kHeartbeatPeriodMs));
  }
}

}  // namespace

void intercom_rx_start(Intercom *intercom) {
  VunoThread *rx = vuno_thread_alloc_service("IntercomRxSrv", kRxStackSize, rx_thread, intercom);
  // Subscribing before the thread starts means that a status change during its start-up still
  // raises the error flag.
  vuno_state_subscribe(intercom->state, on_state, vuno_thread_get_id(rx));
  vuno_thread_start(rx);
  VunoThread *heartbeat =
      vuno_thread_alloc_service("IntercomHeartbeatSrv", kHeartbeatStackSize, heartbeat_thread, intercom);
  vuno_thread_start(heartbeat);
}

// True means the framing was good, not that the data was delivered: frames without a callback or
// on an unknown channel are logged, dropped and still return true. With 11 as the meta channel, id
// 3 goes to channels[3], 11 to handle_meta, and 12 is dropped. A callback gets a pointer into
// rx_frame, so it must copy whatever it needs after returning.
bool intercom_rx_handle_frame(Intercom *intercom) {
  const IntercomFrame &frame = intercom->rx_frame;
  if (!intercom_frame_is_valid(&frame)) return false;
  const uint8_t id = frame.channel_id;
  if (id < IntercomChannelIdMax) {
    const IntercomChannel &channel = intercom->channels[id];
    if (channel.rx_callback == nullptr) {
      VUNO_LOG_W(kChannelTag, "Receive callback is NOT set, but other side is sending data");
      return true;
    }
    channel.rx_callback(frame.data, frame.data_size, channel.rx_callback_context);
  } else if (id == IntercomChannelIdMax) {
    handle_meta(intercom, frame);
  } else {
    VUNO_LOG_W(kChannelTag, "Dropped frame on unknown channel %u", static_cast<unsigned>(id));
  }
  return true;
}

void intercom_rx_dump_frame(const Intercom *intercom) {
  static const char kHex[] = "0123456789ABCDEF";
  const IntercomFrame &frame = intercom->rx_frame;
  const bool masked = is_masked(frame.channel_id);
  // Header, three characters a byte, a line break per row, the check line.
  const size_t capacity = 64 + INTERCOM_FRAME_DATA_SIZE * 3 + (INTERCOM_FRAME_DATA_SIZE / kDumpBytesPerRow) * 2 + 32;
  // With 1019 data bytes the capacity is 64 + 3057 + 62 + 32 = 3215, which is why the text is on
  // the heap and not on the thread's small stack.
  char *text = static_cast<char *>(memmgr_malloc(capacity));
  size_t at = static_cast<size_t>(snprintf(text, capacity, "chan : %hhu\r\nsize : %hu\r\ndata : \r\n", frame.channel_id,
                                           static_cast<unsigned short>(frame.data_size)));
  // The whole data area is printed, not just data_size bytes, since the size field of an invalid
  // frame may itself be wrong.
  for (size_t i = 0; i < INTERCOM_FRAME_DATA_SIZE; ++i) {
    if (i != 0 && i % kDumpBytesPerRow == 0) {
      text[at++] = '\r';
      text[at++] = '\n';
    }
    const uint8_t byte = frame.data[i];
    text[at++] = masked ? '*' : kHex[byte >> 4];
    text[at++] = masked ? '*' : kHex[byte & 0xF];
    text[at++] = ' ';
  }
  snprintf(text + at, capacity - at, "\r\ncheck: 0x%04X\r\n", static_cast<unsigned>(frame.check));
  vuno_log_puts(text);
  memmgr_free(text);
}
