// Serial control: one thread serialises all changes of port ownership and
// of the log's port.
#include "vuno_hal/serial_control.h"

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"

namespace {

// Queues requests to one service thread, which alone switches ports between their owners and the
// log. Each public call packs pointers to its own locals into a message, and request() blocks
// until the thread has run the matching handler and raised the message's event flag. The handlers
// share the state behind serial_control: an in_use mark per port, the port and baud rate
// configured for the log, and the port the log holds now. The log yields its port to a caller that
// acquires it and takes it back on release. Init must come first, since acquire, release and
// in_use check for it.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;
constexpr uint32_t kApiLockDone = 1u << 1;
constexpr uint32_t kLogBaudMin = 9600;
constexpr uint32_t kLogBaudMax = 4000000;

VunoHalSerialControl *serial_control = nullptr;

void log_callback(const uint8_t *data, size_t size, void *context) {
  if (size == 0) return;
  vuno_hal_serial_tx(static_cast<VunoHalSerialHandle *>(context), data, size, kWaitForever);
}

// Detaches the log from its port, then attaches it to `handle` (if any).
void log_set_handle(VunoHalSerialHandle *handle) {
  VunoHalSerialControl *sc = serial_control;
  // The handler goes before the port is closed, so log output is not sent to a closed port.
  // Attaching runs in the opposite order for the same reason: the port is opened first, then the
  // handler is added.
  if (sc->log_serial != nullptr) {
    vuno_log_remove_handler(sc->log_handler);
    vuno_hal_serial_deinit(sc->log_serial);
    sc->log_serial = nullptr;
  }
  if (handle != nullptr) {
    sc->log_serial = handle;
    vuno_hal_serial_init(handle, sc->log_config_serial_baud_rate);
    sc->log_handler = {log_callback, handle};
    vuno_log_add_handler(sc->log_handler);
  }
}

bool handle_stop(const void *, void *) { return false; }

bool handle_acquire(const void *input, void *output) {
  const VunoHalSerialId id = *static_cast<const VunoHalSerialId *>(input);
  VunoHalSerialHandle **result = static_cast<VunoHalSerialHandle **>(output);
  vuno_check(id < VunoHalSerialIdMax);
  VunoHalSerialHandle *handle = &serial_control->handles[id];
  // The log's own use of a port does not set in_use, so a port held by the log can still be
  // acquired. Only a second acquire without a release gets nullptr, and it returns at once instead
  // of waiting.
  if (handle->in_use) {
    *result = nullptr;
    return true;
  }
  if (id == serial_control->log_config_serial_id) log_set_handle(nullptr);
  handle->in_use = true;
  *result = handle;
  return true;
}

bool handle_release(const void *input, void *) {
  VunoHalSerialHandle *handle = *static_cast<VunoHalSerialHandle *const *>(input);
  vuno_check(handle != nullptr);
  vuno_assert(handle->in_use);
  vuno_hal_serial_deinit(handle);
  handle->in_use = false;
  // The log returns only after the owner's deinit and the cleared mark, and log_set_handle() opens
  // the port again at the log's own baud rate. The comparison uses the current configuration, so a
  // log port chosen while this one was in use is respected.
  if (handle->id == serial_control->log_config_serial_id) log_set_handle(handle);
  return true;
}

bool handle_in_use(const void *input, void *output) {
  const VunoHalSerialId id = *static_cast<const VunoHalSerialId *>(input);
  vuno_check(id < VunoHalSerialIdMax);
  *static_cast<bool *>(output) = serial_control->handles[id].in_use;
  return true;
}

bool handle_logging(const void *input, void *) {
  const auto *config = static_cast<const VunoHalSerialControlMessageInputLogging *>(input);
  serial_control->log_config_serial_id = config->id;
  serial_control->log_config_serial_baud_rate = config->baud_rate;
  VunoHalSerialHandle *handle = nullptr;
  // The configuration is stored even when the port is taken. The log then stays detached until
  // handle_release() sees the matching id. The id VunoHalSerialIdMax matches no port and so turns
  // serial logging off.
  if (config->id < VunoHalSerialIdMax && !serial_control->handles[config->id].in_use) {
    handle = &serial_control->handles[config->id];
  }
  log_set_handle(handle);
  return true;
}

using Handler = bool (*)(const void *input, void *output);
// Indexed by message.type, so the order must follow the enum's values. A new request type needs an
// entry here and a higher bound in the thread's range check.
const Handler vuno_hal_serial_control_handlers[] = {
    handle_stop, handle_acquire, handle_release, handle_in_use, handle_logging,
};

// Serves requests for the system's whole life. A handler that asks to end
// the thread (Stop) is fatal at once: the thread is a service thread, whose
// return is fatal anyway, and every later caller would wait for ever.
int32_t serial_control_thread(void *) {
  for (;;) {
    VunoHalSerialControlMessage message;
    vuno_check(vuno_message_queue_get(serial_control->queue, &message, kWaitForever) == VunoStatusOk);
    vuno_check(static_cast<uint32_t>(message.type) <= VunoHalSerialControlMessageTypeLogging);
    const bool keep = vuno_hal_serial_control_handlers[message.type](message.input, message.output);
    vuno_check(keep);
    if (message.api_lock != nullptr) vuno_event_flag_set(message.api_lock, kApiLockDone);
  }
}

// input and output point into the caller's stack, which stays valid because this waits for the
// flag before returning. A handler must not call this: the thread would wait for itself.
void request(VunoHalSerialControlMessageType type, const void *input, void *output) {
  VunoApiLock *lock = vuno_event_flag_alloc();
  const VunoHalSerialControlMessage message = {type, lock, input, output};
  vuno_check(vuno_message_queue_put(serial_control->queue, &message, kWaitForever) == VunoStatusOk);
  vuno_event_flag_wait(lock, kApiLockDone, VunoFlagWaitAny, kWaitForever);
  vuno_event_flag_free(lock);
}

}  // namespace

static_assert(sizeof(VunoHalSerialControlMessage) == 16, "the queue carries 16-byte messages");

extern "C" {

void vuno_hal_serial_control_init(void) {
  vuno_check(serial_control == nullptr);
  serial_control = static_cast<VunoHalSerialControl *>(memmgr_malloc(sizeof(VunoHalSerialControl)));
  for (uint8_t id = 0; id < VunoHalSerialIdMax; ++id) serial_control->handles[id] = {id, false};
  serial_control->queue = vuno_message_queue_alloc(8, sizeof(VunoHalSerialControlMessage));
  serial_control->thread = vuno_thread_alloc_service("SerialControlDriver", 512, serial_control_thread, nullptr);
  vuno_thread_set_priority(serial_control->thread, VunoThreadPriorityHighest);
  serial_control->log_config_serial_id = VunoHalSerialIdMax;
  vuno_thread_start(serial_control->thread);
  // This sends a request and waits for its answer, so the thread must already be running.
  vuno_hal_serial_control_set_logging_config(VunoHalSerialIdUlpuart, 230400);
}

VunoHalSerialHandle *vuno_hal_serial_control_acquire(VunoHalSerialId id) {
  vuno_check(serial_control != nullptr);
  VunoHalSerialHandle *handle = nullptr;
  request(VunoHalSerialControlMessageTypeAcquire, &id, &handle);
  return handle;
}

void vuno_hal_serial_control_release(VunoHalSerialHandle *handle) {
  vuno_check(serial_control != nullptr);
  request(VunoHalSerialControlMessageTypeRelease, &handle, nullptr);
}

bool vuno_hal_serial_control_in_use(VunoHalSerialId id) {
  vuno_check(serial_control != nullptr);
  bool in_use = false;
  request(VunoHalSerialControlMessageTypeInUse, &id, &in_use);
  return in_use;
}

void vuno_hal_serial_control_set_logging_config(VunoHalSerialId id, uint32_t baud_rate) {
  vuno_check(id <= VunoHalSerialIdMax);
  vuno_check(baud_rate >= kLogBaudMin && baud_rate <= kLogBaudMax);
  if (serial_control == nullptr) return;
  // VunoHalSerialIdMax is allowed here as "no port" but has no handle, so the baud rate is then
  // checked against port 0.
  VunoHalSerialHandle *port = &serial_control->handles[id < VunoHalSerialIdMax ? id : 0];
  vuno_check(vuno_hal_serial_is_baud_rate_supported(port, baud_rate));
  const VunoHalSerialControlMessageInputLogging input = {id, baud_rate};
  request(VunoHalSerialControlMessageTypeLogging, &input, nullptr);
}

}  // extern "C"

// Read-only view for the tests: the request queue, to hand the thread a
// request that no public call makes.
extern "C" VunoMessageQueue *vuno_hal_serial_control_debug_queue(void) {
  return serial_control != nullptr ? serial_control->queue : nullptr;
}
