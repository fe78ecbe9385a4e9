// VunoThread: one statically created kernel task whose stack and control
// block the runtime owns, with a small state machine, a body wrapper, an
// application id, thread flags and per-thread line-buffered stdout and stdin.
//
// Lifecycle: Stopped -> (start) Starting -> (body begins) Running ->
// (body returned) Stopping -> (scrubbed on "Init") Stopped. The state
// callback runs at every change on the thread that makes it: the starter,
// the new thread, the ending thread and "Init" for Stopped, where it may
// free the thread. A service thread never leaves Running.
//
// Setters are allowed only while Stopped; a null thread is always fatal.
// Unless a call says otherwise: thread-safe as far as one owner configures
// a thread, NOT interrupt-safe.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "vuno/thread_id.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VunoThread VunoThread;

typedef enum {
  VunoThreadStateStopped = 0,
  VunoThreadStateStopping = 1,
  VunoThreadStateStarting = 2,
  VunoThreadStateRunning = 3,
} VunoThreadState;

typedef enum {
  VunoThreadPriorityIdle = 0,
  VunoThreadPriorityInit = 4,
  VunoThreadPriorityLowest = 14,
  VunoThreadPriorityLow = 15,
  VunoThreadPriorityNormal = 16,
  VunoThreadPriorityHigh = 17,
  VunoThreadPriorityHighest = 18,
  VunoThreadPriorityIsr = 31,
} VunoThreadPriority;

// Thread flag options and error results (bit 31 marks an error).
#define VunoFlagWaitAny 0u
#define VunoFlagWaitAll 1u
#define VunoFlagNoClear 2u
#define VunoFlagError 0x80000000u
#define VunoFlagErrorUnknown 0xFFFFFFFFu
#define VunoFlagErrorTimeout 0xFFFFFFFEu
#define VunoFlagErrorResource 0xFFFFFFFDu
#define VunoFlagErrorParameter 0xFFFFFFFCu
#define VunoFlagErrorISR 0xFFFFFFFAu

typedef int32_t (*VunoThreadCallback)(void *context);
typedef void (*VunoThreadStateCallback)(VunoThread *thread, VunoThreadState state, void *context);
typedef bool (*VunoThreadSignalCallback)(uint32_t signal, void *arg, void *context);
typedef void (*VunoThreadStdoutWriteCallback)(const char *data, size_t size, void *context);
typedef size_t (*VunoThreadStdinReadCallback)(char *buffer, size_t size, uint32_t timeout, void *context);

// Called once by vuno_init before the scheduler starts: creates the scrub
// queue. Not thread-safe.
void vuno_thread_init(void);

// A zero-filled record, priority Normal, application id "driver" before the
// scheduler starts, else the creating thread's id (or "unknown").
VunoThread *vuno_thread_alloc(void);
VunoThread *vuno_thread_alloc_ex(const char *name, uint32_t stack_size, VunoThreadCallback callback,
                                 void *context);
// Record and stack from the pool; the body must never return.
VunoThread *vuno_thread_alloc_service(const char *name, uint32_t stack_size, VunoThreadCallback callback,
                                      void *context);
// Only while Stopped; not for service threads.
void vuno_thread_free(VunoThread *thread);

void vuno_thread_set_name(VunoThread *thread, const char *name);
void vuno_thread_set_appid(VunoThread *thread, const char *appid);
// Non-zero, a multiple of 4, at most 0x3FFFC; not on a service thread.
void vuno_thread_set_stack_size(VunoThread *thread, uint32_t stack_size);
void vuno_thread_set_callback(VunoThread *thread, VunoThreadCallback callback);
void vuno_thread_set_context(VunoThread *thread, void *context);
void vuno_thread_set_state_callback(VunoThread *thread, VunoThreadStateCallback callback, void *context);
// 0 .. 31.
void vuno_thread_set_priority(VunoThread *thread, VunoThreadPriority priority);
// While Stopped, or at any time by the thread itself.
void vuno_thread_set_signal_callback(VunoThread *thread, VunoThreadSignalCallback callback, void *context);
VunoThreadSignalCallback vuno_thread_get_signal_callback(VunoThread *thread);
VunoThreadState vuno_thread_get_state(VunoThread *thread);
VunoThreadId vuno_thread_get_id(VunoThread *thread);

void vuno_thread_start(VunoThread *thread);
// Ends a thread that has not finished, wherever it is (running, suspended,
// blocked in a wait, or not yet begun): its task is frozen and handed to
// "Init"'s scrubber, which deletes it and marks the thread Stopped; join
// then returns. A thread that has already finished is left on its way.
// Its body's frames are abandoned: a mutex it holds stays held. Not for the
// calling thread itself or service threads. Thread-safe; not from an
// interrupt.
void vuno_thread_terminate(VunoThread *thread);

// Waits until the thread is Stopped (polls every 2 ticks); returns true.
// Not for service threads or the calling thread itself.
bool vuno_thread_join(VunoThread *thread);
void vuno_thread_suspend(VunoThreadId thread_id);
// Requests a context switch. Fatal in an interrupt.
void vuno_thread_yield(void);

// The calling task's priority (any task, also one without a VunoThread),
// and a change of it that takes effect at once (a lower one lets others
// run first). For a task that waits its turn among lower-priority ones.
// Thread-safe; not from an interrupt.
VunoThreadPriority vuno_thread_get_current_priority(void);
void vuno_thread_set_current_priority(VunoThreadPriority priority);

// Thread-safe and interrupt-safe.
VunoThreadId vuno_thread_get_current_id(void);
// Null for the kernel's own tasks. Thread-safe and interrupt-safe.
VunoThread *vuno_thread_get_current(void);
// "system" in an interrupt, for null and for tasks without a VunoThread.
// Thread-safe and interrupt-safe.
const char *vuno_thread_get_appid(VunoThreadId thread_id);
// Bytes of stack never used; 0 in an interrupt or for null.
uint32_t vuno_thread_get_stack_space(VunoThreadId thread_id);
// Name of a kernel task state (eTaskState). Thread-safe and interrupt-safe.
const char *vuno_thread_state_name(int state);

// ORs `flags` into the thread's flag word; returns the word after the
// update, or VunoFlagErrorParameter for a null id or bit 31 set.
// Thread-safe and interrupt-safe.
uint32_t vuno_thread_flags_set(VunoThreadId thread_id, uint32_t flags);
// Waits for any (or with VunoFlagWaitAll every) bit of `flags`; returns the
// flag word. A satisfied wait clears the requested bits it saw (unless
// VunoFlagNoClear); an unsatisfied one clears nothing. Errors: Resource for
// time-out 0, Timeout, Parameter for bit 31, ISR in an interrupt.
// Thread-safe; in an interrupt returns VunoFlagErrorISR.
uint32_t vuno_thread_flags_wait(uint32_t flags, uint32_t options, uint32_t timeout);

// Standard streams of the calling thread (fatal from a task without a
// VunoThread). Stdout is line-buffered: a chunk that ends a line goes out in
// one piece with the pending bytes of that line.
size_t vuno_thread_stdout_write(const char *data, size_t size);
int vuno_thread_stdout_flush(void);
size_t vuno_thread_stdin_read(char *buffer, size_t size, uint32_t timeout);
// Flushes the pending line to the old destination first.
void vuno_thread_set_stdout_callback(VunoThreadStdoutWriteCallback callback, void *context);
void vuno_thread_set_stdin_callback(VunoThreadStdinReadCallback callback, void *context);

// "Init"'s scrubber: takes finished threads from the scrub queue forever,
// deletes their tasks and marks them Stopped.
__attribute__((noreturn)) void vuno_thread_scrub(void);

#ifdef __cplusplus
}
#endif
