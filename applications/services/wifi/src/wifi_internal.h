// The Wi-Fi service's object and the calls its units share: the host's
// requests (wifi_service.cpp, wifi_requests.cpp), the network processor and
// the station state (wifi_station.cpp, wifi_net_hooks.cpp), the encodings
// (wifi_codec.cpp), and the relay and the device's own interface
// (wifi_relay.cpp, wifi_net.cpp).
//
// All calls run on the service thread unless their comment says otherwise.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "intercom.h"
#include "lwip/netif.h"
#include "sl_net.h"
#include "sl_status.h"
#include "sl_wifi.h"
#include "vuno/event_loop.h"
#include "vuno/event_loop_timer.h"
#include "vuno/message_queue.h"
#include "vuno/mutex.h"
#include "vuno/pubsub.h"
#include "vuno/semaphore.h"
#include "wifi.h"

#define WIFI_TAG "Wifi"

// The longest Ethernet frame the relay carries (with a VLAN tag).
#define WIFI_NET_FRAME_MAX 1518u

typedef enum {
  WifiEventTypeRequestReceived = 0,
  WifiEventTypeScanFinished = 1,
  WifiEventTypeModuleStats = 2,
} WifiEventTypeValue;
typedef uint8_t WifiEventType;

typedef struct {
  WifiRequest request;
} WifiRequestReceivedEvent;

typedef struct {
  uint32_t status;
} WifiScanFinishedEvent;

typedef struct {
  uint8_t state_code;
  uint8_t reason_code;
} WifiModuleStatsEvent;

typedef struct {
  WifiEventType type;
  union {
    WifiRequestReceivedEvent request_received;
    WifiScanFinishedEvent scan_finished;
    WifiModuleStatsEvent module_stats;
  };
} WifiEvent;

// Channel-2 frames from the host, joined again (wifi_relay.cpp): on the
// host link's receive thread only.
typedef struct {
  uint8_t frame[WIFI_NET_FRAME_MAX];
  size_t length;
  bool overflowed;  // the frame grew past WIFI_NET_FRAME_MAX
} WifiNetAssembly;

typedef struct Wifi {
  VunoEventLoop *event_loop;
  VunoMessageQueue *event_queue;  // 3 WifiEvent
  VunoEventLoopTimer *info_timer;
  VunoPubSub *event_pubsub;
  Intercom *intercom;
  IntercomChannel *intercom_ch_control;
  IntercomChannel *intercom_ch_data;
  // Serialises the calls run on the stack's thread: a caller holds it from
  // the post until its own call has signalled tcpip_done (wifi_net.cpp).
  VunoMutex *tcpip_lock;
  VunoSemaphore *tcpip_done;
  VunoSemaphore *ipv6_ready_semaphore;
  struct netif netif;
  uint32_t drop_count;      // host frames the network processor refused
  uint32_t oversize_count;  // host frames longer than WIFI_NET_FRAME_MAX
  uint32_t host_drop_count;  // frames for the host dropped while it could not take them
  uint32_t rx_drop_count;    // received frames dropped for want of the station's MAC
  WifiBackendState state;
  bool scan_in_progress;
  bool mac_valid;  // the station's MAC was read at start
  uint8_t mac[6];
  WifiNetAssembly host_frame;
} Wifi;

// --- wifi_service.cpp ---

// Allocates the object and starts everything (records, channels, the
// network processor).
Wifi *wifi_alloc(void);
// Sends a 1016-byte response on channel 1, waiting without limit; a short
// send is fatal. Any thread.
void wifi_send_response(Wifi *instance, const WifiResponse *response);
// Puts an event on the queue, waiting as long as it takes (must succeed).
// Any thread.
void wifi_put_event(Wifi *instance, const WifiEvent *event);
// Channel 1's receive callback (receive thread).
void wifi_intercom_rx_callback(const uint8_t *data, size_t size, void *context);
void wifi_event_queue_callback(VunoEventLoopObject *object, void *context);

// --- wifi_requests.cpp ---

void wifi_request_received_event_handler(Wifi *instance, const WifiRequest *request);
void wifi_scan_finished_event_handler(Wifi *instance, const WifiScanFinishedEvent *event);
// The info timer's callback and the pending call after module-state events.
void wifi_backend_info_callback(void *context);

// --- wifi_codec.cpp ---

WifiStatus wifi_decode_sl_status(sl_status_t status);
// The SDK's security for a host mode (0..7); false for a mode above 7.
bool wifi_encode_security_mode(WifiSecurityMode mode, sl_wifi_security_t *security);
WifiSecurityMode wifi_decode_security_mode(uint32_t security);
// The SDK's SSID from the host's 34-byte field: at most 32 bytes, up to its
// first NUL.
void wifi_encode_ssid(sl_wifi_ssid_t *ssid, const char (&text)[34]);
sl_net_credential_id_t wifi_get_credential_id(WifiSecurityMode mode);
// The pass phrase's length: the bytes before its first NUL, 64 without one.
uint32_t wifi_passphrase_length(const char (&passphrase)[64]);

// --- wifi_station.cpp ---

sl_status_t wifi_init_driver(Wifi *instance);
// Stores and publishes a new state; the same state publishes nothing.
void wifi_set_state(Wifi *instance, WifiBackendState state);
sl_status_t wifi_station_scan(Wifi *instance);
sl_status_t wifi_station_connect(Wifi *instance, const WifiCredentials *credentials);
sl_status_t wifi_station_disconnect(Wifi *instance);
void wifi_module_stats_event_handler(Wifi *instance, const WifiModuleStatsEvent *event);
// The SDK callbacks (SDK threads): queue events.
sl_status_t wifi_scan_callback(sl_wifi_event_t event, void *data, uint32_t length, void *context);
sl_status_t wifi_stats_callback(sl_wifi_event_t event, void *data, uint32_t length, void *context);

// The object the network manager's hooks and the frame hook work on, set
// once by wifi_init_driver (null before). Any thread.
Wifi *wifi_instance(void);

// --- wifi_net.cpp: the device's own interface ---

// Creates the interface with the station's MAC; once (a second is fatal).
void wifi_net_tcpip_init(Wifi *wifi, const uint8_t *mac);
// Brings it up and waits up to 5000 ms for the link-local address.
// Service or network-manager thread.
void wifi_net_tcpip_netif_up(Wifi *instance);
// Takes it down. Service or network-manager thread.
void wifi_net_tcpip_netif_down(Wifi *instance);
// Runs `callback(context)` on the stack's thread and returns once it has
// finished; the callback ends with wifi_net_tcpip_unlock(). Callers are
// serialised, so each resumes only after its own callback. Any thread but
// the stack's.
void wifi_net_tcpip_callback(void (*callback)(void *context), void *context);
// The end of every callback run by wifi_net_tcpip_callback (stack thread).
void wifi_net_tcpip_unlock(void);
// A frame for the device's stack (command-engine thread).
void wifi_net_tcpip_input(const uint8_t *data, size_t length);

// --- wifi_relay.cpp ---

// Channel 2's receive callback (receive thread).
void wifi_net_intercom_rx_callback(const uint8_t *data, size_t size, void *context);
// A frame for the host (command-engine thread).
void wifi_net_intercom_input(const uint8_t *data, size_t length);
