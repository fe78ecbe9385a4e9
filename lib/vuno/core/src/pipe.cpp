// Pipes (see vuno/pipe.h).
//
// The broken state lives in two binary semaphores, both at 1 while both
// sides live; freeing a side takes both with a zero time-out, so the
// remaining side reads Broken and its watched semaphore (Alice watches the
// first, Bob the second) has room for good, which is the Out readiness its
// broken callback subscribes to. A mutex serialises the two frees; the side
// that brings the count of live sides to 0 releases the shared parts.
#include "vuno/pipe.h"

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/mutex.h"
#include "vuno/semaphore.h"
#include "vuno/status.h"
#include "vuno/stream_buffer.h"
#include "vuno/thread.h"

namespace {

// Joins two stream buffers into a two-way byte channel, where each side sends into the buffer the
// other receives from. Sends and receives wait in slices of 100 ms, so a blocked side notices that
// its peer has been freed. To get callbacks, a side is first attached to an event loop and then
// subscribes to its buffers or to its broken-state semaphore; it must be detached again before
// pipe_free. The semaphores, a mutex and the live count are shared by both sides.
constexpr uint32_t kStateCheckPeriodMs = 100;

struct PipeShared {
  VunoSemaphore *instance_count;       // watched by Alice
  VunoSemaphore *bobs_instance_count;  // watched by Bob
  VunoMutex *state_transition;
  // Starts at 2 and changes only while state_transition is held.
  int sides_alive;
};

}  // namespace

// One end of the pipe. A null event_loop means detached, which the callback setters refuse and
// pipe_free requires. One callback_context serves all three callbacks.
struct PipeSide {
  PipeRole role;
  PipeShared *shared;
  VunoStreamBuffer *sending;
  VunoStreamBuffer *receiving;
  VunoEventLoop *event_loop;
  void *callback_context;
  PipeSideDataArrivedCallback on_data_arrived;
  PipeSideSpaceFreedCallback on_space_freed;
  PipeSideBrokenCallback on_pipe_broken;
  uint32_t state_check_period;
};

namespace {

// The loop, context and callbacks are not set here: they start as null because heap blocks come
// zero-filled.
PipeSide *make_side(PipeRole role, PipeShared *shared, VunoStreamBuffer *sending, VunoStreamBuffer *receiving) {
  PipeSide *side = static_cast<PipeSide *>(memmgr_malloc(sizeof(PipeSide)));
  side->role = role;
  side->shared = shared;
  side->sending = sending;
  side->receiving = receiving;
  side->state_check_period = vuno_ms_to_ticks(kStateCheckPeriodMs);
  return side;
}

// With a semaphore each, both sides can subscribe for Out without competing for one event-loop
// link.
VunoSemaphore *watched_semaphore(PipeSide *side) {
  return side->role == PipeRoleAlice ? side->shared->instance_count : side->shared->bobs_instance_count;
}

void check_attached(PipeSide *side, VunoEventLoopEvent event) {
  vuno_check(side != nullptr);
  vuno_check(side->event_loop != nullptr);
  // Callers pass only extra flags; the setters add the In or Out direction themselves.
  vuno_check((static_cast<uint32_t>(event) & VunoEventLoopEventMask) == 0);
}

// Lets the setters and the detach run whether or not a callback was set before.
void unsubscribe_if_subscribed(PipeSide *side, void *object) {
  if (vuno_event_loop_is_subscribed(side->event_loop, object)) vuno_event_loop_unsubscribe(side->event_loop, object);
}

VunoEventLoopEvent with(VunoEventLoopEvent event, VunoEventLoopEvent direction) {
  return static_cast<VunoEventLoopEvent>(static_cast<uint32_t>(event) | static_cast<uint32_t>(direction));
}

// The loop's callbacks. The user's callback may free the side (a broken
// callback that tears the pipe down): nothing is touched after it.
void data_arrived(VunoEventLoopObject *, void *context) {
  PipeSide *side = static_cast<PipeSide *>(context);
  vuno_assert(side != nullptr);
  if (side->on_data_arrived != nullptr) side->on_data_arrived(side, side->callback_context);
}

void space_freed(VunoEventLoopObject *, void *context) {
  PipeSide *side = static_cast<PipeSide *>(context);
  vuno_assert(side != nullptr);
  if (side->on_space_freed != nullptr) side->on_space_freed(side, side->callback_context);
}

void pipe_broken(VunoEventLoopObject *, void *context) {
  PipeSide *side = static_cast<PipeSide *>(context);
  vuno_assert(side != nullptr);
  if (side->on_pipe_broken != nullptr) side->on_pipe_broken(side, side->callback_context);
}

}  // namespace

extern "C" {

PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob) {
  // Settings describe what a side receives, so the buffer Alice sends into takes Bob's. With
  // alice.capacity 64 and bob.capacity 256, Alice's sending buffer is the one of 256.
  VunoStreamBuffer *alice_to_bob = vuno_stream_buffer_alloc(bob.capacity, bob.trigger_level);
  VunoStreamBuffer *bob_to_alice = vuno_stream_buffer_alloc(alice.capacity, alice.trigger_level);
  PipeShared *shared = static_cast<PipeShared *>(memmgr_malloc(sizeof(PipeShared)));
  // Created full, 1 of 1, so there is no room and no Out readiness until pipe_free takes it.
  shared->instance_count = vuno_semaphore_alloc(1, 1);
  shared->bobs_instance_count = vuno_semaphore_alloc(1, 1);
  shared->state_transition = vuno_mutex_alloc(VunoMutexTypeNormal);
  shared->sides_alive = 2;
  // The two buffers swap places between the calls: what one side sends into, the other receives
  // from.
  return PipeSideBundle{make_side(PipeRoleAlice, shared, alice_to_bob, bob_to_alice),
                        make_side(PipeRoleBob, shared, bob_to_alice, alice_to_bob)};
}

PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level) {
  const PipeSideReceiveSettings settings{capacity, trigger_level};
  return pipe_alloc_ex(settings, settings);
}

void pipe_free(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  // Detaching first removes the subscriptions, whose context is this side's address.
  vuno_check(pipe->event_loop == nullptr);
  PipeShared *shared = pipe->shared;
  vuno_check(vuno_mutex_acquire(shared->state_transition, VunoWaitForever) == VunoStatusOk);
  // The second side to go finds both already taken.
  (void)vuno_semaphore_acquire(shared->instance_count, 0);
  (void)vuno_semaphore_acquire(shared->bobs_instance_count, 0);
  shared->sides_alive--;
  if (shared->sides_alive > 0) {
    // Once this is released the other side may free the shared block, so only this side's own
    // memory is touched afterwards. The stream buffers stay, which lets the peer still read what
    // was sent.
    vuno_check(vuno_mutex_release(shared->state_transition) == VunoStatusOk);
    memmgr_free(pipe);
    return;
  }
  vuno_stream_buffer_free(pipe->sending);
  vuno_stream_buffer_free(pipe->receiving);
  vuno_semaphore_free(shared->instance_count);
  vuno_semaphore_free(shared->bobs_instance_count);
  // Released before it is freed, so that no held mutex is deleted.
  vuno_check(vuno_mutex_release(shared->state_transition) == VunoStatusOk);
  vuno_mutex_free(shared->state_transition);
  memmgr_free(shared);
  memmgr_free(pipe);
}

PipeState pipe_state(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  // One semaphore answers for both roles, because pipe_free takes both whichever side goes first:
  // count 1 is open, 0 is broken.
  return vuno_semaphore_get_count(pipe->shared->instance_count) != 1 ? PipeStateBroken : PipeStateOpen;
}

size_t pipe_send(PipeSide *pipe, const void *data, size_t length) {
  vuno_check(pipe != nullptr);
  const uint8_t *bytes = static_cast<const uint8_t *>(data);
  size_t total = 0;
  while (total < length) {
    const size_t sent = vuno_stream_buffer_send(pipe->sending, bytes + total, length - total, pipe->state_check_period);
    total += sent;
    // The state is asked only when a slice moved nothing. If 64 of 100 bytes go out and the next
    // slice sends none on a broken pipe, the result is 64. On an open pipe the loop keeps waiting,
    // with no overall limit.
    if (sent == 0 && pipe_state(pipe) == PipeStateBroken) break;
  }
  return total;
}

// Waits for the full length, not just for the first bytes; a short count means the pipe broke.
size_t pipe_receive(PipeSide *pipe, void *data, size_t length) {
  vuno_check(pipe != nullptr);
  uint8_t *bytes = static_cast<uint8_t *>(data);
  size_t total = 0;
  while (total < length) {
    const size_t got =
        vuno_stream_buffer_receive(pipe->receiving, bytes + total, length - total, pipe->state_check_period);
    total += got;
    // Bytes buffered before the break are still delivered, since the state matters only once a
    // slice comes back empty.
    if (got == 0 && pipe_state(pipe) == PipeStateBroken) break;
  }
  return total;
}

size_t pipe_bytes_available(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  return vuno_stream_buffer_bytes_available(pipe->receiving);
}

size_t pipe_spaces_available(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  return vuno_stream_buffer_spaces_available(pipe->sending);
}

// The sent count is dropped, so output that a broken pipe did not take is lost without notice.
void pipe_stdout_cb(const char *data, size_t size, void *context) {
  vuno_assert(context != nullptr);
  (void)pipe_send(static_cast<PipeSide *>(context), data, size);
}

// The time-out plays no part: the call returns once size bytes have arrived or the pipe is broken.
size_t pipe_stdin_cb(char *buffer, size_t size, uint32_t timeout, void *context) {
  (void)timeout;
  vuno_assert(context != nullptr);
  return pipe_receive(static_cast<PipeSide *>(context), buffer, size);
}

// The pipe itself is the context of both callbacks, so it must stay allocated while they are
// installed.
void pipe_install_as_stdio(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  vuno_thread_set_stdout_callback(pipe_stdout_cb, pipe);
  vuno_thread_set_stdin_callback(pipe_stdin_cb, pipe);
}

void pipe_attach_to_event_loop(PipeSide *pipe, VunoEventLoop *loop) {
  vuno_check(pipe != nullptr);
  vuno_check(loop != nullptr);
  // One loop at a time: moving to another needs a detach first.
  vuno_check(pipe->event_loop == nullptr);
  pipe->event_loop = loop;
}

// The loop pointer is cleared last because the unsubscribes go through it. The callback pointers
// remain but no longer fire; after a new attach the setters must be called again.
void pipe_detach_from_event_loop(PipeSide *pipe) {
  vuno_check(pipe != nullptr);
  vuno_check(pipe->event_loop != nullptr);
  unsubscribe_if_subscribed(pipe, pipe->receiving);
  unsubscribe_if_subscribed(pipe, pipe->sending);
  unsubscribe_if_subscribed(pipe, watched_semaphore(pipe));
  pipe->event_loop = nullptr;
}

void pipe_set_callback_context(PipeSide *pipe, void *context) {
  vuno_check(pipe != nullptr);
  // Read at each call, so a change also reaches callbacks that are already subscribed.
  pipe->callback_context = context;
}

void pipe_set_data_arrived_callback(PipeSide *pipe, PipeSideDataArrivedCallback callback, VunoEventLoopEvent event) {
  check_attached(pipe, event);
  // The old subscription goes first, so a new callback replaces it, and a null callback just
  // leaves the side unsubscribed.
  unsubscribe_if_subscribed(pipe, pipe->receiving);
  pipe->on_data_arrived = callback;
  if (callback == nullptr) return;
  vuno_event_loop_subscribe_stream_buffer(pipe->event_loop, pipe->receiving, with(event, VunoEventLoopEventIn),
                                          data_arrived, pipe);
}

void pipe_set_space_freed_callback(PipeSide *pipe, PipeSideSpaceFreedCallback callback, VunoEventLoopEvent event) {
  check_attached(pipe, event);
  unsubscribe_if_subscribed(pipe, pipe->sending);
  pipe->on_space_freed = callback;
  if (callback == nullptr) return;
  // Watches the outgoing buffer for Out, which the peer's reads bring about by making room.
  vuno_event_loop_subscribe_stream_buffer(pipe->event_loop, pipe->sending, with(event, VunoEventLoopEventOut),
                                          space_freed, pipe);
}

void pipe_set_broken_callback(PipeSide *pipe, PipeSideBrokenCallback callback, VunoEventLoopEvent event) {
  check_attached(pipe, event);
  VunoSemaphore *watched = watched_semaphore(pipe);
  unsubscribe_if_subscribed(pipe, watched);
  pipe->on_pipe_broken = callback;
  if (callback == nullptr) return;
  // Out on a semaphore means room below its maximum: the count falls from 1 to 0 when either side
  // is freed, and that triggers the callback.
  vuno_event_loop_subscribe_semaphore(pipe->event_loop, watched, with(event, VunoEventLoopEventOut), pipe_broken, pipe);
}

}  // extern "C"
