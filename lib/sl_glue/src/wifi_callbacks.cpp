// The Wi-Fi callback dispatcher: per event group a standing owner and a
// small table of claims ordered by age; the newest live claim, else the
// owner, gets each event.
//
// The table is guarded by a kernel critical section (short, no blocking).
// A release cannot take back a call that is already running, so the
// dispatcher marks the claim whose callback runs (`in_call`) and a release
// of that claim waits a tick at a time until the call has returned. The
// wait is not a lock, so a callback that logs or publishes cannot deadlock
// with a releasing thread that does the same.
#include "wifi_callbacks.h"

#include <stdint.h>

#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/thread.h"

struct WifiCallbackClaim {
  bool used;
  sl_wifi_event_group_t group;
  uint32_t order;  // larger: newer
  sl_wifi_callback_function_t function;
  void *context;
};

namespace {

struct Owner {
  sl_wifi_callback_function_t function;
  void *context;
};

Owner owners[SL_WIFI_EVENT_GROUP_COUNT];
WifiCallbackClaim claims[WIFI_CALLBACKS_MAX_CLAIMS];
uint32_t next_order = 1;
// The claim whose callback the event thread runs now, and that thread.
WifiCallbackClaim *volatile in_call = nullptr;
VunoThreadId volatile calling_thread = nullptr;

void *group_tag(sl_wifi_event_group_t group) { return reinterpret_cast<void *>(static_cast<uintptr_t>(group)); }

sl_status_t register_dispatcher(sl_wifi_event_group_t group) {
  return sli_wifi_set_callback(group, wifi_callbacks_dispatch, nullptr, group_tag(group));
}

// The group's newest live claim; table lock held.
WifiCallbackClaim *newest_claim(sl_wifi_event_group_t group) {
  WifiCallbackClaim *newest = nullptr;
  for (WifiCallbackClaim &claim : claims) {
    if (claim.used && claim.group == group && (newest == nullptr || claim.order > newest->order)) newest = &claim;
  }
  return newest;
}

}  // namespace

extern "C" {

sl_status_t wifi_callbacks_set_owner(sl_wifi_event_group_t group, sl_wifi_callback_function_t function,
                                     void *context) {
  vuno_check(group < SL_WIFI_EVENT_GROUP_COUNT);
  const __VunoCriticalInfo info = __vuno_critical_enter();
  owners[group] = {function, context};
  __vuno_critical_exit(info);
  return register_dispatcher(group);
}

WifiCallbackClaim *wifi_callbacks_claim(sl_wifi_event_group_t group, sl_wifi_callback_function_t function,
                                        void *context) {
  vuno_check(group < SL_WIFI_EVENT_GROUP_COUNT);
  vuno_check(function != nullptr);
  WifiCallbackClaim *taken = nullptr;
  const __VunoCriticalInfo info = __vuno_critical_enter();
  for (WifiCallbackClaim &claim : claims) {
    if (!claim.used) {
      claim = {true, group, next_order++, function, context};
      taken = &claim;
      break;
    }
  }
  __vuno_critical_exit(info);
  vuno_check(taken != nullptr);
  (void)register_dispatcher(group);
  return taken;
}

void wifi_callbacks_release(WifiCallbackClaim *claim) {
  if (claim == nullptr) return;
  vuno_check(claim >= claims && claim < claims + WIFI_CALLBACKS_MAX_CLAIMS && claim->used);
  const __VunoCriticalInfo info = __vuno_critical_enter();
  claim->used = false;
  __vuno_critical_exit(info);
  if (calling_thread == vuno_thread_get_current_id()) return;  // from its own callback
  while (in_call == claim) vuno_delay_tick(1);
}

sl_status_t wifi_callbacks_dispatch(sl_wifi_event_t event, void *data, uint32_t data_length, void *group) {
  const auto index = static_cast<sl_wifi_event_group_t>(reinterpret_cast<uintptr_t>(group));
  if (index >= SL_WIFI_EVENT_GROUP_COUNT) return SL_STATUS_INVALID_PARAMETER;
  sl_wifi_callback_function_t function = nullptr;
  void *context = nullptr;
  const __VunoCriticalInfo info = __vuno_critical_enter();
  WifiCallbackClaim *claim = newest_claim(index);
  if (claim != nullptr) {
    function = claim->function;
    context = claim->context;
  } else {
    function = owners[index].function;
    context = owners[index].context;
  }
  in_call = claim;
  calling_thread = vuno_thread_get_current_id();
  __vuno_critical_exit(info);
  const sl_status_t status = function != nullptr ? function(event, data, data_length, context) : SL_STATUS_OK;
  in_call = nullptr;
  calling_thread = nullptr;
  return status;
}

}  // extern "C"
