// Pipes: an in-process, full-duplex byte channel between two threads, made
// of two stream buffers, with a way for each end to notice that the other
// end has gone. Each end is a PipeSide, used by one thread at a time.
//
// A side can be attached to an event loop and then be called back on the
// loop's thread when bytes arrive, when sending space frees up, or when the
// other side is freed (the pipe is then broken for good).
//
// Send and receive block in steps of 100 ms and look at the pipe's state
// only after a step that moved nothing, so a read still returns every byte
// the peer sent before it went away.
//
// Unless a call says otherwise: thread-safe for the one thread that holds
// the side; NOT interrupt-safe. A null side is fatal everywhere.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/event_loop.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  PipeRoleAlice = 0,
  PipeRoleBob = 1,
} PipeRole;

typedef enum {
  PipeStateOpen = 0,
  PipeStateBroken = 1,
} PipeState;

// How a side receives: the capacity of the buffer it reads from, and the
// bytes that must be present before a blocked read step returns early.
typedef struct {
  size_t capacity;
  size_t trigger_level;
} PipeSideReceiveSettings;

typedef struct PipeSide PipeSide;

typedef struct {
  PipeSide *alices_side;
  PipeSide *bobs_side;
} PipeSideBundle;

typedef void (*PipeSideDataArrivedCallback)(PipeSide *pipe, void *context);
typedef void (*PipeSideSpaceFreedCallback)(PipeSide *pipe, void *context);
typedef void (*PipeSideBrokenCallback)(PipeSide *pipe, void *context);

// A pipe whose two sides receive as their settings say.
PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob);
// Both sides with the same settings.
PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level);
// Frees one side; the other then reads Broken. The second free releases
// the whole pipe. A side still attached to an event loop is fatal.
// Thread-safe against the other side's free.
void pipe_free(PipeSide *pipe);

// Broken once either side has been freed. Thread-safe; interrupt-safe.
PipeState pipe_state(PipeSide *pipe);

// Bytes sent: `length` unless the pipe broke first.
size_t pipe_send(PipeSide *pipe, const void *data, size_t length);
// Bytes received: `length` unless the pipe broke first.
size_t pipe_receive(PipeSide *pipe, void *data, size_t length);
// Bytes waiting to be read / free bytes to send into.
size_t pipe_bytes_available(PipeSide *pipe);
size_t pipe_spaces_available(PipeSide *pipe);

// Makes the side the calling thread's standard output and input (the read
// time-out the thread layer passes is ignored: a read waits for its bytes
// or the break). The callbacks below are what gets installed.
void pipe_install_as_stdio(PipeSide *pipe);
void pipe_stdout_cb(const char *data, size_t size, void *context);
size_t pipe_stdin_cb(char *buffer, size_t size, uint32_t timeout, void *context);

// Binds the side to `loop` (the caller must own the loop). Attaching twice
// is fatal.
void pipe_attach_to_event_loop(PipeSide *pipe, VunoEventLoop *loop);
// Unsubscribes whatever the side subscribed and forgets the loop; the
// callbacks must be set again after a new attach. Fatal when not attached.
void pipe_detach_from_event_loop(PipeSide *pipe);
void pipe_set_callback_context(PipeSide *pipe, void *context);
// For an attached side; `event` carries only flags (0 for level,
// VunoEventLoopEventFlagEdge), never a direction (fatal). A null callback
// only unsubscribes.
void pipe_set_data_arrived_callback(PipeSide *pipe, PipeSideDataArrivedCallback callback, VunoEventLoopEvent event);
void pipe_set_space_freed_callback(PipeSide *pipe, PipeSideSpaceFreedCallback callback, VunoEventLoopEvent event);
void pipe_set_broken_callback(PipeSide *pipe, PipeSideBrokenCallback callback, VunoEventLoopEvent event);

#ifdef __cplusplus
}
#endif
