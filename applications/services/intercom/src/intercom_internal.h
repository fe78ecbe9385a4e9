// The link's record and the calls its two halves (service, receive) share.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "intercom.h"
#include "vuno/event_flag.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/semaphore.h"
#include "vuno_hal/serial.h"

enum : uint32_t {
  IntercomChannelFlagReady = 1,
};

enum : uint32_t {
  IntercomCustomEventStatusChanged = 1,
  IntercomCustomEventFrameSent = 2,
  IntercomCustomEventDataAvailable = 4,
};

enum : uint32_t {
  IntercomRxThreadFlagFrameReceived = 1,
  IntercomRxThreadFlagErrorOccurred = 2,
};

struct IntercomChannel {
  Intercom *owner;
  VunoEventFlag *flags;  // IntercomChannelFlagReady once the other side announced it
  IntercomRxCallback rx_callback;
  void *rx_callback_context;
};

struct Intercom {
  VunoEventLoop *event_loop;
  VunoSemaphore *tx_semaphore;   // held while a frame is in flight
  VunoEventLoopTimer *tx_timer;  // frame completion time-out
  VunoHalSerialHandle *serial;
  VunoState *state;  // IntercomStatus
  IntercomChannel channels[IntercomChannelIdMax];
  IntercomFrame tx_frame;
  IntercomFrame rx_frame;
};

// Waits up to `timeout_ticks` for the transmit semaphore, builds tx_frame
// from up to 1019 bytes and hands it to the service loop; returns the bytes
// taken (0 when the semaphore was not obtained). Thread-safe; NOT
// interrupt-safe.
size_t intercom_tx_internal(Intercom *intercom, IntercomChannelId channel_id, const void *data, size_t size,
                            uint32_t timeout_ticks);

// Waits up to `timeout_ticks` for the transmit semaphore: whether the
// caller now holds it (and may write tx_frame). Thread-safe; NOT
// interrupt-safe.
bool intercom_tx_claim(Intercom *intercom, uint32_t timeout_ticks);

// Hands tx_frame, built by the semaphore's holder, to the service loop.
// Thread-safe; interrupt-safe.
void intercom_tx_hand_over(Intercom *intercom);

// Ticks left of `timeout` since `start`; VunoWaitForever stays unlimited.
uint32_t intercom_time_left(uint32_t start, uint32_t timeout);

// Publishes a new status. Thread-safe; NOT interrupt-safe.
void intercom_set_status(Intercom *intercom, IntercomStatus status);

// Starts the receive and heartbeat threads (on the change to Ok).
// Service thread only.
void intercom_rx_start(Intercom *intercom);

// Handles rx_frame once its DMA receive completed: false when it is not
// valid (nothing delivered); otherwise delivers it to its channel's callback
// or to the meta handling. Receive thread only.
bool intercom_rx_handle_frame(Intercom *intercom);

// Writes the dump of rx_frame to the log in one text; the data bytes of
// channels that carry secrets (1, 6, 7) and of unknown channels are masked.
// Receive thread only.
void intercom_rx_dump_frame(const Intercom *intercom);
