// The one dispatcher of the network processor's Wi-Fi callbacks: the SDK
// keeps one callback per event group, so the system registers this
// dispatcher there and routes every event to the group's current owner.
//
// A service sets the standing owner of a group. A test tool that takes the
// processor for a while claims the group: its events go to the tool until
// it releases the claim, then back to whoever had the group before (the
// service, or an earlier claim still held). Once a release has returned,
// the released callback runs no more, so a tool may free what it gave as
// context: a late event (a scan result after the tool's time-out) reaches
// the owner of the moment, never the released tool.
//
// Callbacks run on the SDK's event thread ("si91x_async_rx_event") with the
// dispatcher's lock not held. A callback must not wait for a thread that is
// releasing a claim of the same group.
#pragma once

#include "sl_wifi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct WifiCallbackClaim WifiCallbackClaim;

// Makes (`function`, `context`) the standing owner of `group` (null
// removes it) and registers the dispatcher with the SDK for the group.
// Returns the SDK's registration status. Thread-safe; not interrupt-safe.
sl_status_t wifi_callbacks_set_owner(sl_wifi_event_group_t group, sl_wifi_callback_function_t function,
                                     void *context);

// Routes the events of `group` to (`function`, `context`) until the claim
// is released; the latest claim of a group wins. At most
// WIFI_CALLBACKS_MAX_CLAIMS claims are held at once (more is fatal).
// Thread-safe; not interrupt-safe.
#define WIFI_CALLBACKS_MAX_CLAIMS 4
WifiCallbackClaim *wifi_callbacks_claim(sl_wifi_event_group_t group, sl_wifi_callback_function_t function,
                                        void *context);

// Ends `claim` (null: nothing): the group goes back to the claim or owner
// it had before (or to a later claim still held). Waits while the event
// thread is inside the claim's callback; called from that callback itself
// it returns at once. Thread-safe; not interrupt-safe.
void wifi_callbacks_release(WifiCallbackClaim *claim);

// The dispatcher's entry as the SDK calls it (registered by the calls
// above). Event thread.
sl_status_t wifi_callbacks_dispatch(sl_wifi_event_t event, void *data, uint32_t data_length, void *group);

#ifdef __cplusplus
}
#endif
