// VunoMessageQueue: fixed-size messages between threads and from interrupts
// into threads, over a kernel queue in one heap block. It can wake the event
// loops subscribed to it: every put notifies In, every get and reset Out.
//
// Results: Ok; ErrorTimeout when a non-zero time-out ran out; ErrorResource
// for time-out 0 (and always in an interrupt); ErrorParameter for a null
// message, or a non-zero time-out in an interrupt or with interrupts masked.
// A null queue is fatal for every call.
#pragma once

#include <stdint.h>

#include "vuno/event_loop_link.h"
#include "vuno/status.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoMessageQueue VunoMessageQueue;

// Both counts non-zero, their product within 32 bits. Thread-safe; NOT
// interrupt-safe (fatal in an interrupt or masked).
VunoMessageQueue *vuno_message_queue_alloc(uint32_t msg_count, uint32_t msg_size);
// No event loop may be subscribed. Thread-safe; NOT interrupt-safe (fatal).
void vuno_message_queue_free(VunoMessageQueue *queue);

// Copies one message to the back / the front message out.
// Thread-safe and interrupt-safe (time-out 0 in an interrupt).
VunoStatus vuno_message_queue_put(VunoMessageQueue *queue, const void *msg, uint32_t timeout);
VunoStatus vuno_message_queue_get(VunoMessageQueue *queue, void *msg_out, uint32_t timeout);
// Thread-safe and interrupt-safe.
uint32_t vuno_message_queue_get_count(VunoMessageQueue *queue);
uint32_t vuno_message_queue_get_space(VunoMessageQueue *queue);
// Empties the queue. Thread-safe; in an interrupt returns ErrorISR.
VunoStatus vuno_message_queue_reset(VunoMessageQueue *queue);

// The event loop's view of a queue: In while a message waits, Out while a
// slot is free.
extern const VunoEventLoopContract vuno_message_queue_event_loop_contract;

#ifdef __cplusplus
}
#endif
