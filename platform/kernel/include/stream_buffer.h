// Stream buffers: a byte stream from one writer to one reader through a
// ring in caller-supplied storage. A buffer of N storage bytes holds at most
// N - 1 bytes.
//
// Every buffer lives in a StaticStreamBuffer_t the caller supplies; the
// handle is that block's address. The block carries a check value, so a
// call on a deleted buffer or on a pointer that is no buffer fails a kernel
// assertion.
//
// One writer and one reader at a time (a task or an interrupt each): the
// data moves without a lock, only the indices are published in order.
// Callers with several writers or readers serialise them. A blocked task
// waits on its task notification word 0.
#pragma once

#include <stddef.h>

#include "FreeRTOS.h"
#include "task.h"

#ifdef __cplusplus
extern "C" {
#endif

struct StreamBufferDef_t;
typedef struct StreamBufferDef_t *StreamBufferHandle_t;
typedef void (*StreamBufferCallbackFunction_t)(StreamBufferHandle_t buffer, BaseType_t is_inside_isr,
                                               BaseType_t *woken);

// Creates an empty buffer over `storage` of `size` bytes. A reader blocked
// in a receive wakes once `trigger_level` bytes are in (0 is stored as 1; a
// level above `size` asserts). Only byte streams without completion
// callbacks are offered: is_message_buffer must be pdFALSE and both
// callbacks null. Not interrupt-safe; allowed before the scheduler starts.
StreamBufferHandle_t xStreamBufferGenericCreateStatic(size_t size, size_t trigger_level,
                                                      BaseType_t is_message_buffer, uint8_t *storage,
                                                      StaticStreamBuffer_t *buffer_block,
                                                      StreamBufferCallbackFunction_t send_completed,
                                                      StreamBufferCallbackFunction_t receive_completed);
#define xStreamBufferCreateStatic(size, trigger, storage, block) \
  xStreamBufferGenericCreateStatic((size), (trigger), pdFALSE, (storage), (block), NULL, NULL)

// Invalidates the buffer; its block and storage may be reused when the call
// returns. Not interrupt-safe.
void vStreamBufferDelete(StreamBufferHandle_t buffer);

// Writes `data`: waits up to `ticks` until all `length` bytes fit (or, for
// a length beyond the buffer's capacity, until the buffer is empty), then
// writes what fits and returns the bytes written (0 when nothing fitted in
// time). Wakes a blocked reader once the bytes in reach the trigger level.
// Writer side; not interrupt-safe.
size_t xStreamBufferSend(StreamBufferHandle_t buffer, const void *data, size_t length, TickType_t ticks);
// Interrupt form: writes what fits at once. *woken as for the queue calls.
// Writer side; interrupt-safe.
size_t xStreamBufferSendFromISR(StreamBufferHandle_t buffer, const void *data, size_t length,
                                BaseType_t *woken);

// Reads up to `length` bytes: returns at once with what is there, or, when
// the buffer is empty, waits up to `ticks` for the trigger level to be
// reached and then returns what is there (0 when nothing came in time).
// Wakes a blocked writer after any read. Reader side; not interrupt-safe.
size_t xStreamBufferReceive(StreamBufferHandle_t buffer, void *data, size_t length, TickType_t ticks);
// Interrupt form: reads what is there at once. Reader side; interrupt-safe.
size_t xStreamBufferReceiveFromISR(StreamBufferHandle_t buffer, void *data, size_t length,
                                   BaseType_t *woken);

// Bytes in the buffer and bytes of room. Thread-safe and interrupt-safe
// (a snapshot).
size_t xStreamBufferBytesAvailable(StreamBufferHandle_t buffer);
size_t xStreamBufferSpacesAvailable(StreamBufferHandle_t buffer);
// The trigger level as stored (at least 1). Thread-safe and interrupt-safe.
size_t xStreamBufferGetTriggerLevel(StreamBufferHandle_t buffer);

// Empties the buffer. Refused (pdFAIL) while a task is blocked on it.
// Thread-safe; not interrupt-safe.
BaseType_t xStreamBufferReset(StreamBufferHandle_t buffer);

#ifdef __cplusplus
}
#endif
