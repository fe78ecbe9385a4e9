// VunoStreamBuffer: a byte stream from one writer to one reader, over a
// kernel stream buffer in one heap block. It holds exactly the size asked
// for. A reader blocked in receive wakes once the trigger level is reached;
// a send that reaches the trigger level notifies In, a receive or reset Out.
// Several writers or readers must serialise themselves (the kernel's rule).
// A null buffer is fatal for every call.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/event_loop_link.h"
#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoStreamBuffer VunoStreamBuffer;

// size ≥ 1; trigger_level ≤ size + 1 (0 counts as 1).
// Thread-safe; NOT interrupt-safe.
VunoStreamBuffer *vuno_stream_buffer_alloc(size_t size, size_t trigger_level);
// No event loop may be subscribed. Thread-safe; NOT interrupt-safe.
void vuno_stream_buffer_free(VunoStreamBuffer *buffer);

// Bytes written (possibly fewer than `length`, 0 when nothing fitted in
// time). Interrupt-safe (the time-out is not used in an interrupt).
size_t vuno_stream_buffer_send(VunoStreamBuffer *buffer, const void *data, size_t length, uint32_t timeout);
// Bytes read (0 when none arrived in time). Interrupt-safe as send.
size_t vuno_stream_buffer_receive(VunoStreamBuffer *buffer, void *data, size_t length, uint32_t timeout);
// Thread-safe and interrupt-safe.
size_t vuno_stream_buffer_bytes_available(VunoStreamBuffer *buffer);
size_t vuno_stream_buffer_spaces_available(VunoStreamBuffer *buffer);
// Empties the buffer; VunoStatusError while a task is blocked on it.
// Thread-safe; NOT interrupt-safe.
VunoStatus vuno_stream_buffer_reset(VunoStreamBuffer *buffer);

// The event loop's view: In while a byte is available (the trigger level is
// not consulted), Out while a byte of space is free.
extern const VunoEventLoopContract vuno_stream_buffer_event_loop_contract;

#ifdef __cplusplus
}
#endif
