// The host link ("intercom"): owns USART0, synchronises with the host at
// start, announces each channel a service opens, sends frames one at a time
// with a completion time-out, delivers received frames to the channels'
// callbacks on its receive thread, sends a heartbeat every 5 s and
// publishes its status. Any link error is final: the link logs it and
// stops for good (no resynchronisation).
//
// The service runs as "IntercomSrv" and publishes itself as the record
// "intercom".
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "intercom_frame.h"
#include "vuno/state.h"
#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Intercom Intercom;
typedef struct IntercomChannel IntercomChannel;

// The link status, one byte in the state holder.
typedef enum {
  IntercomStatusOk = 0,
  IntercomStatusUnknown = 1,
  IntercomStatusErrorSync = 2,
  IntercomStatusErrorFraming = 3,
  IntercomStatusErrorTimeout = 4,
} IntercomStatusValue;
typedef uint8_t IntercomStatus;

// Called on the link's receive thread with the payload (valid only during
// the call) and its size (0..1019). A callback that blocks holds up every
// channel.
typedef void (*IntercomRxCallback)(const uint8_t *payload, size_t size, void *context);

// The service body for the service table; never returns. Thread "IntercomSrv"
// only. NOT interrupt-safe.
int32_t intercom_srv(void *context);

// Creates the link (USART0, state, channels, record "intercom") on the
// calling thread, which must then run the link's event loop. Once. NOT
// thread-safe, NOT interrupt-safe.
Intercom *intercom_alloc(void);

// The state holder of the link's IntercomStatus (one byte); null is fatal.
// Thread-safe; NOT interrupt-safe.
VunoState *intercom_get_state(Intercom *intercom);

// Stores the callback and announces the channel (0..10, larger is fatal)
// to the other side; blocks until the link is up. Opening again replaces
// the callback and announces again. Thread-safe; NOT interrupt-safe.
IntercomChannel *intercom_channel_open(Intercom *intercom, IntercomChannelId channel_id, IntercomRxCallback rx_callback,
                                       void *context);

// Sends `size` bytes on the channel in frames of up to 1019 bytes. Returns
// 0 when the other side has not announced the channel within the time-out,
// `size` on success, a smaller count when the time ran out between frames.
// VunoWaitForever waits without limit. A null channel or data, or size 0,
// is fatal. Thread-safe; NOT interrupt-safe.
size_t intercom_tx(IntercomChannel *channel, const void *data, size_t size, uint32_t timeout_ms);

// Whether the other side has announced the channel (a null channel is
// fatal). Thread-safe; NOT interrupt-safe.
bool intercom_channel_is_ready(IntercomChannel *channel);

// Sends `size` bytes as one bulk transfer: frames of 1019 bytes and a last,
// shorter one, which marks the end; when `size` is a multiple of 1019 an
// empty frame follows. So a receiver joins consecutive full payloads with
// the next short one (frames of other senders on the same channel would
// break this: one sender per channel). Returns `size` once every frame,
// the empty one included, is handed to the link, less when the time ran
// out (as intercom_tx). Null channel or data, or size 0, is fatal.
// Thread-safe; NOT interrupt-safe.
size_t intercom_tx_bulk(IntercomChannel *channel, const void *data, size_t size, uint32_t timeout_ms);

#ifdef __cplusplus
}
#endif
