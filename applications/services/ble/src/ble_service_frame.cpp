// A service's frame buffer with its lock: the receive thread fills the input
// frame and the service thread empties it; the output frame is built and
// sent on the service thread.
#include <string.h>

#include "ble_service_object.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace {
const char kTag[] = "BleSrvFrame";
constexpr uint32_t kLockTimeout = 500;
}  // namespace

BleServiceFrame *ble_service_frame_alloc(void) {
  BleServiceFrame *frame = static_cast<BleServiceFrame *>(memmgr_calloc(1, sizeof(BleServiceFrame)));
  frame->lock = vuno_semaphore_alloc(1, 1);
  return frame;
}

bool ble_service_frame_lock(BleServiceFrame *frame) {
  vuno_assert(frame != nullptr);
  if (vuno_semaphore_acquire(frame->lock, kLockTimeout) != VunoStatusOk) {
    VUNO_LOG_W(kTag, "Failed to lock frame");
    return false;
  }
  frame->pending = true;
  return true;
}

void ble_service_frame_unlock(BleServiceFrame *frame) {
  vuno_assert(frame != nullptr);
  if (!frame->pending) return;
  if (frame->buf != nullptr) memset(frame->buf, 0, frame->size);
  frame->free_offset = 0;
  frame->pending = false;
  (void)vuno_semaphore_release(frame->lock);
}

bool ble_service_frame_pending(BleServiceFrame *frame) {
  vuno_assert(frame != nullptr);
  return frame->pending;
}

uint8_t *ble_service_frame_get_data_ptr(BleServiceFrame *frame) {
  vuno_assert(frame != nullptr);
  return frame->buf;
}

size_t ble_service_frame_get_data_size(BleServiceFrame *frame) {
  vuno_assert(frame != nullptr);
  return frame->free_offset;
}

void ble_service_frame_append_data(BleServiceFrame *frame, const void *data, size_t size) {
  vuno_assert(frame != nullptr);
  vuno_check(frame->pending);
  vuno_check(frame->free_offset + size <= BLE_INTERCOM_FRAME_MAX_SIZE);
  if (size == 0) return;
  if (frame->free_offset + size > frame->size) {
    frame->size = frame->free_offset + size;
    frame->buf = static_cast<uint8_t *>(memmgr_realloc(frame->buf, frame->size));
  }
  memcpy(frame->buf + frame->free_offset, data, size);
  frame->free_offset += size;
}
