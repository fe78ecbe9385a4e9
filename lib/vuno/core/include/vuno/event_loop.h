// VunoEventLoop: the per-thread loop every service lives in.
//
// The loop sleeps on notification word 2 of its owner thread and wakes for
// a subscribed object that became ready (message queue, stream buffer,
// semaphore), a timer request or expiry (vuno/event_loop_timer.h), a call
// pended into the loop, custom event bits raised by any thread or interrupt,
// or a stop request. Every callback runs on the owner thread, one at a time,
// so a service needs no lock for its own state.
//
// One waiting item is served per wake-up, so a level-triggered object that
// stays ready cannot starve timers, pending calls or a stop.
//
// "Owner only" calls check that the caller is the loop's owner thread and
// stop the system otherwise; a null loop is always fatal.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vuno/event_loop_link.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoEventLoop VunoEventLoop;
typedef struct VunoMessageQueue VunoMessageQueue;
typedef struct VunoStreamBuffer VunoStreamBuffer;
typedef struct VunoSemaphore VunoSemaphore;

// Any subscribable object (queue, stream buffer, semaphore).
typedef void VunoEventLoopObject;

typedef enum {
  VunoEventLoopStateStopped = 0,
  VunoEventLoopStateRunning = 1,
} VunoEventLoopState;

// Bits of the loop's notification word.
typedef enum {
  VunoEventLoopFlagEvent = 1,    // an item waits
  VunoEventLoopFlagStop = 2,
  VunoEventLoopFlagTimer = 4,    // a timer request was queued
  VunoEventLoopFlagPending = 8,
  VunoEventLoopFlagCustom = 16,
  VunoEventLoopFlagAll = 0x1F,
} VunoEventLoopFlag;

typedef enum {
  VunoEventLoopProcessStatusComplete = 0,
  VunoEventLoopProcessStatusIncomplete = 1,
  VunoEventLoopProcessStatusFreeLater = 2,
} VunoEventLoopProcessStatus;

// The thread signal that stops a loop whose signal callback is installed.
#define VunoSignalExit 0u

typedef void (*VunoEventLoopEventCallback)(VunoEventLoopObject *object, void *context);
typedef void (*VunoEventLoopPendingCallback)(void *context);
typedef void (*VunoEventLoopCustomCallback)(uint32_t events, void *context);

// A loop owned by the calling thread. Clears the thread's notification
// word 2; installs vuno_event_loop_signal_callback when the calling thread
// is a VunoThread without a signal callback.
// Thread-safe (each thread makes its own loop); NOT interrupt-safe.
VunoEventLoop *vuno_event_loop_alloc(void);
// Owner only, loop Stopped, no timer active, no item waiting. Every object
// must have been unsubscribed first. NOT interrupt-safe.
void vuno_event_loop_free(VunoEventLoop *loop);

// Owner only: serves the loop until a stop request. NOT interrupt-safe.
void vuno_event_loop_run(VunoEventLoop *loop);
// Asks the loop to return from run. Thread-safe and interrupt-safe.
void vuno_event_loop_stop(VunoEventLoop *loop);

// Owner only: runs `callback(context)` on the loop's next pass, in FIFO
// order. NOT interrupt-safe (other threads use queues or custom events).
void vuno_event_loop_pend_callback(VunoEventLoop *loop, VunoEventLoopPendingCallback callback, void *context);

// Owner only: installs the custom-event callback; bits already raised are
// delivered on the next pass. NOT interrupt-safe.
void vuno_event_loop_set_custom_event_callback(VunoEventLoop *loop, VunoEventLoopCustomCallback callback,
                                               void *context);
// ORs `events` into the loop's custom bits and wakes it (also for 0).
// Thread-safe and interrupt-safe; never allocates.
void vuno_event_loop_set_custom_event(VunoEventLoop *loop, uint32_t events);

// Owner only: watches `object` in one direction (In or Out, optionally
// with VunoEventLoopEventFlagEdge). One subscription per object per loop;
// one loop per direction of an object. A level subscription whose object
// is ready already is served on the next pass. NOT interrupt-safe.
void vuno_event_loop_subscribe_message_queue(VunoEventLoop *loop, VunoMessageQueue *queue, VunoEventLoopEvent event,
                                             VunoEventLoopEventCallback callback, void *context);
void vuno_event_loop_subscribe_stream_buffer(VunoEventLoop *loop, VunoStreamBuffer *buffer, VunoEventLoopEvent event,
                                             VunoEventLoopEventCallback callback, void *context);
void vuno_event_loop_subscribe_semaphore(VunoEventLoop *loop, VunoSemaphore *semaphore, VunoEventLoopEvent event,
                                         VunoEventLoopEventCallback callback, void *context);
// Owner only; the object must be subscribed to this loop. Allowed from the
// object's own callback (its item is released when the callback returns).
// NOT interrupt-safe.
void vuno_event_loop_unsubscribe(VunoEventLoop *loop, VunoEventLoopObject *object);
// Owner only. NOT interrupt-safe.
bool vuno_event_loop_is_subscribed(VunoEventLoop *loop, VunoEventLoopObject *object);

// The thread signal callback a loop installs: VunoSignalExit stops the loop
// given as context and returns true; other signals return false.
// Thread-safe and interrupt-safe.
bool vuno_event_loop_signal_callback(uint32_t signal, void *arg, void *context);

#ifdef __cplusplus
}
#endif
