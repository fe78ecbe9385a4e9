// The debug canary.
#include "ble_canary.h"

#include <stdarg.h>

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/string.h"

BleDebugCanary *ble_debug_canary_alloc(BleCanaryType type) {
  BleDebugCanary *canary = static_cast<BleDebugCanary *>(memmgr_calloc(1, sizeof(BleDebugCanary)));
  canary->type = type;
  canary->lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  return canary;
}

void ble_debug_canary_set_hit_callback(BleDebugCanary *canary, BleDebugCanaryHitCallback callback) {
  vuno_assert(canary != nullptr);
  canary->callback = callback;
}

void ble_debug_canary_reset(BleDebugCanary *canary) {
  vuno_assert(canary != nullptr);
  vuno_check(vuno_mutex_acquire(canary->lock, VunoWaitForever) == VunoStatusOk);
  canary->state = false;
  canary->hit_count = 0;
  vuno_check(vuno_mutex_release(canary->lock) == VunoStatusOk);
}

bool ble_debug_canary_hit(BleDebugCanary *canary) {
  vuno_assert(canary != nullptr);
  if (canary->type == BleCanaryTypeHitOnce && canary->state) return false;
  canary->state = true;
  canary->hit_count++;
  return true;
}

void ble_debug_canary_test(BleDebugCanary *canary, void *context) {
  vuno_assert(canary != nullptr);
  vuno_check(vuno_mutex_acquire(canary->lock, VunoWaitForever) == VunoStatusOk);
  if (ble_debug_canary_hit(canary) && canary->callback != nullptr) canary->callback(context);
  vuno_check(vuno_mutex_release(canary->lock) == VunoStatusOk);
}

void ble_debug_canary_test_log(BleDebugCanary *canary, const char *tag, const char *format, ...) {
  vuno_assert(canary != nullptr);
  vuno_check(vuno_mutex_acquire(canary->lock, VunoWaitForever) == VunoStatusOk);
  if (ble_debug_canary_hit(canary)) {
    va_list args;
    va_start(args, format);
    VunoString *text = vuno_string_alloc_vprintf(format, args);
    va_end(args);
    VUNO_LOG_W(tag, "%s", vuno_string_get_cstr(text));
    vuno_string_free(text);
  }
  vuno_check(vuno_mutex_release(canary->lock) == VunoStatusOk);
}
