// Bulk transfers on a channel, and whether the other side has announced it.
#include "intercom_internal.h"
#include "vuno/check.h"
#include "vuno/kernel.h"

extern "C" {

bool intercom_channel_is_ready(IntercomChannel *channel) {
  vuno_check(channel != nullptr);
  const uint32_t flags = vuno_event_flag_wait(channel->flags, IntercomChannelFlagReady,
                                              VunoFlagWaitAny | VunoFlagNoClear, 0);
  return (flags & VunoFlagError) == 0 && (flags & IntercomChannelFlagReady) != 0;
}

size_t intercom_tx_bulk(IntercomChannel *channel, const void *data, size_t size, uint32_t timeout_ms) {
  const uint32_t start = vuno_get_tick();
  const size_t sent = intercom_tx(channel, data, size, timeout_ms);
  if (sent != size || size % INTERCOM_FRAME_DATA_SIZE != 0) return sent;
  // A last full frame is followed by an empty one, which ends the transfer.
  Intercom *intercom = channel->owner;
  const uint32_t timeout = timeout_ms == VunoWaitForever ? VunoWaitForever : vuno_ms_to_ticks(timeout_ms);
  if (!intercom_tx_claim(intercom, intercom_time_left(start, timeout))) return sent - 1;
  const IntercomChannelId id = static_cast<IntercomChannelId>(channel - intercom->channels);
  (void)intercom_build_frame(&intercom->tx_frame, id, nullptr, 0);
  intercom_tx_hand_over(intercom);
  return sent;
}

}  // extern "C"
