// The Wi-Fi service: its object, thread body and event loop, the host's
// channel-1 frames in and the responses out.
#include <string.h>

#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "wifi_internal.h"

namespace {

constexpr uint32_t kEventQueueLength = 3;

}  // namespace

extern "C" int32_t wifi_srv(void *context) {
  Wifi *instance = wifi_alloc();
  vuno_event_loop_run(instance->event_loop);
  return 0;
}

Wifi *wifi_alloc(void) {
  Wifi *instance = static_cast<Wifi *>(memmgr_calloc(1, sizeof(Wifi)));
  instance->event_loop = vuno_event_loop_alloc();
  instance->event_queue = vuno_message_queue_alloc(kEventQueueLength, sizeof(WifiEvent));
  instance->event_pubsub = vuno_pubsub_alloc();
  instance->info_timer = vuno_event_loop_timer_alloc(instance->event_loop, wifi_backend_info_callback,
                                                     VunoEventLoopTimerTypePeriodic, instance);
  instance->tcpip_lock = vuno_mutex_alloc(VunoMutexTypeNormal);
  instance->tcpip_done = vuno_semaphore_alloc(1, 0);
  instance->ipv6_ready_semaphore = vuno_semaphore_alloc(1, 0);
  (void)vuno_record_open("network");  // waits until the stack runs; kept open
  vuno_event_loop_subscribe_message_queue(instance->event_loop, instance->event_queue, VunoEventLoopEventIn,
                                          wifi_event_queue_callback, instance);
  Intercom *intercom = static_cast<Intercom *>(vuno_record_open("intercom"));
  instance->intercom = intercom;
  instance->intercom_ch_control =
      intercom_channel_open(intercom, IntercomChannelIdWifiControl, wifi_intercom_rx_callback, instance);
  instance->intercom_ch_data =
      intercom_channel_open(intercom, IntercomChannelIdWifiData, wifi_net_intercom_rx_callback, instance);
  const sl_status_t started = wifi_init_driver(instance);
  if (started != SL_STATUS_OK) VUNO_LOG_E(WIFI_TAG, "Failed to initialise Wifi: %lX", (unsigned long)started);
  vuno_record_create("wifi", instance->event_pubsub);
  return instance;
}

void wifi_send_response(Wifi *instance, const WifiResponse *response) {
  vuno_check(intercom_tx(instance->intercom_ch_control, response, sizeof *response, VunoWaitForever) ==
             sizeof *response);
}

void wifi_put_event(Wifi *instance, const WifiEvent *event) {
  vuno_check(vuno_message_queue_put(instance->event_queue, event, VunoWaitForever) == VunoStatusOk);
}

void wifi_intercom_rx_callback(const uint8_t *data, size_t size, void *context) {
  Wifi *instance = static_cast<Wifi *>(context);
  vuno_assert(instance != nullptr);
  // Only a frame of exactly one request is one; nothing else is read.
  if (size != sizeof(WifiRequest)) {
    VUNO_LOG_W(WIFI_TAG, "Dropped a request of %u bytes", (unsigned)size);
    return;
  }
  WifiEvent event;
  memset(&event, 0, sizeof event);
  event.type = WifiEventTypeRequestReceived;
  memcpy(&event.request_received.request, data, sizeof(WifiRequest));
  wifi_put_event(instance, &event);
}

void wifi_event_queue_callback(VunoEventLoopObject *object, void *context) {
  Wifi *instance = static_cast<Wifi *>(context);
  vuno_assert(instance != nullptr && object == instance->event_queue);
  WifiEvent event;
  while (vuno_message_queue_get(instance->event_queue, &event, 0) == VunoStatusOk) {
    switch (event.type) {
      case WifiEventTypeRequestReceived:
        wifi_request_received_event_handler(instance, &event.request_received.request);
        break;
      case WifiEventTypeScanFinished:
        wifi_scan_finished_event_handler(instance, &event.scan_finished);
        break;
      case WifiEventTypeModuleStats:
        wifi_module_stats_event_handler(instance, &event.module_stats);
        break;
      default:
        vuno_crash("Invalid WifiEventType");
    }
  }
}
