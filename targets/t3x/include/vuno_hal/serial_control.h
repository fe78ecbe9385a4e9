// Serial control: the thread "SerialControlDriver" owns the three serial
// ports, hands one to one user at a time and keeps the log on a port of its
// choice (the ULP UART at 230400 baud from start). Callers block until their
// request has been served: every request is thread-only (NOT
// interrupt-safe) and thread-safe.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "vuno/event_flag.h"
#include "vuno/log.h"
#include "vuno/message_queue.h"
#include "vuno/thread.h"
#include "vuno_hal/serial.h"

#ifdef __cplusplus
extern "C" {
#endif

// Stop keeps its number in the message layout but is refused: the thread is
// a service thread, which may not end, and nothing could serve the requests
// after it. A Stop request is fatal.
typedef enum {
  VunoHalSerialControlMessageTypeStop = 0,
  VunoHalSerialControlMessageTypeAcquire = 1,
  VunoHalSerialControlMessageTypeRelease = 2,
  VunoHalSerialControlMessageTypeInUse = 3,
  VunoHalSerialControlMessageTypeLogging = 4,
} VunoHalSerialControlMessageType;

typedef VunoEventFlag VunoApiLock;

typedef struct {
  VunoHalSerialControlMessageType type;
  VunoApiLock *api_lock;
  const void *input;
  void *output;
} VunoHalSerialControlMessage;

typedef struct {
  VunoHalSerialId id;
  uint32_t baud_rate;
} VunoHalSerialControlMessageInputLogging;

typedef struct {
  VunoHalSerialHandle handles[VunoHalSerialIdMax];
  VunoMessageQueue *queue;
  VunoThread *thread;
  VunoHalSerialId log_config_serial_id;  // VunoHalSerialIdMax: none
  uint32_t log_config_serial_baud_rate;
  VunoLogHandler log_handler;
  VunoHalSerialHandle *log_serial;  // the port the log is written to, or null
} VunoHalSerialControl;

// Allocates the instance, starts "SerialControlDriver" (512 bytes,
// priority 18) and puts the log on the ULP UART at 230400. Once, on "Init";
// a second call is fatal.
void vuno_hal_serial_control_init(void);

// The port's handle, or null while another user holds it. The caller opens
// the port itself. Fatal before init.
VunoHalSerialHandle *vuno_hal_serial_control_acquire(VunoHalSerialId id);
// Gives a held port back: closes it; the log returns to it when it is the
// log's port. A handle not in use is fatal.
void vuno_hal_serial_control_release(VunoHalSerialHandle *handle);
// Whether the port is held.
bool vuno_hal_serial_control_in_use(VunoHalSerialId id);
// Moves the log to `id` (VunoHalSerialIdMax: nowhere) at `baud_rate`
// (9600..4000000 and supported by the port, else fatal). Does nothing
// before init.
void vuno_hal_serial_control_set_logging_config(VunoHalSerialId id, uint32_t baud_rate);

#ifdef __cplusplus
}
#endif
