// VunoStreamBuffer (see vuno/stream_buffer.h). The kernel's stream buffer
// over size + 1 bytes holds at most size bytes, so the storage is one byte
// longer than asked for.
#include "vuno/stream_buffer.h"

#include "FreeRTOS.h"
#include "stream_buffer.h"
#include "cpu.h"
#include "object_layout.h"
#include "vuno/check.h"
#include "vuno/heap.h"

struct VunoStreamBuffer {
  StaticStreamBuffer_t container;
  VunoEventLoopLink event_loop_link;
  uint8_t buffer[];
};

static_assert(offsetof(VunoStreamBuffer, container) == 0, "the kernel handle is the buffer's address");

namespace {

StreamBufferHandle_t handle(VunoStreamBuffer *buffer) { return reinterpret_cast<StreamBufferHandle_t>(buffer); }

VunoEventLoopLink *get_link(void *object) {
  vuno_assert(object != nullptr);
  return &static_cast<VunoStreamBuffer *>(object)->event_loop_link;
}

bool get_level(void *object, VunoEventLoopEvent event) {
  VunoStreamBuffer *buffer = static_cast<VunoStreamBuffer *>(object);
  if (event == VunoEventLoopEventIn) return vuno_stream_buffer_bytes_available(buffer) > 0;
  if (event == VunoEventLoopEventOut) return vuno_stream_buffer_spaces_available(buffer) > 0;
  vuno_crash(VUNO_CRASH_MESSAGE_FATAL);
}

}  // namespace

extern "C" {

const VunoEventLoopContract vuno_stream_buffer_event_loop_contract = {get_link, get_level};

VunoStreamBuffer *vuno_stream_buffer_alloc(size_t size, size_t trigger_level) {
  vuno_check(size != 0);
  vuno_check(size + 1 > size);
  VunoStreamBuffer *buffer = static_cast<VunoStreamBuffer *>(memmgr_malloc(sizeof(VunoStreamBuffer) + size + 1));
  StreamBufferHandle_t created = xStreamBufferGenericCreateStatic(size + 1, trigger_level, pdFALSE, buffer->buffer,
                                                                  &buffer->container, nullptr, nullptr);
  vuno_check(created == handle(buffer));
  return buffer;
}

void vuno_stream_buffer_free(VunoStreamBuffer *buffer) {
  vuno_check(buffer != nullptr);
  vuno_check(vuno_event_loop_link_is_empty(&buffer->event_loop_link));
  vStreamBufferDelete(handle(buffer));
  memmgr_free(buffer);
}

size_t vuno_stream_buffer_send(VunoStreamBuffer *buffer, const void *data, size_t length, uint32_t timeout) {
  vuno_check(buffer != nullptr);
  size_t written;
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    written = xStreamBufferSendFromISR(handle(buffer), data, length, &woken);
    VUNO_YIELD_FROM_ISR(woken);
  } else {
    written = xStreamBufferSend(handle(buffer), data, length, timeout);
  }
  if (written > 0 && xStreamBufferBytesAvailable(handle(buffer)) >= xStreamBufferGetTriggerLevel(handle(buffer))) {
    vuno_event_loop_link_notify(&buffer->event_loop_link, VunoEventLoopEventIn);
  }
  return written;
}

size_t vuno_stream_buffer_receive(VunoStreamBuffer *buffer, void *data, size_t length, uint32_t timeout) {
  vuno_check(buffer != nullptr);
  size_t read;
  if (vuno_cpu_in_exception()) {
    BaseType_t woken = pdFALSE;
    read = xStreamBufferReceiveFromISR(handle(buffer), data, length, &woken);
    VUNO_YIELD_FROM_ISR(woken);
  } else {
    read = xStreamBufferReceive(handle(buffer), data, length, timeout);
  }
  if (read > 0) vuno_event_loop_link_notify(&buffer->event_loop_link, VunoEventLoopEventOut);
  return read;
}

size_t vuno_stream_buffer_bytes_available(VunoStreamBuffer *buffer) {
  vuno_check(buffer != nullptr);
  return xStreamBufferBytesAvailable(handle(buffer));
}

size_t vuno_stream_buffer_spaces_available(VunoStreamBuffer *buffer) {
  vuno_check(buffer != nullptr);
  return xStreamBufferSpacesAvailable(handle(buffer));
}

VunoStatus vuno_stream_buffer_reset(VunoStreamBuffer *buffer) {
  vuno_check(buffer != nullptr);
  if (xStreamBufferReset(handle(buffer)) != pdPASS) return VunoStatusError;
  vuno_event_loop_link_notify(&buffer->event_loop_link, VunoEventLoopEventOut);
  return VunoStatusOk;
}

}  // extern "C"
