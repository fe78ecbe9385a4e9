// The iBeacon tool's worker: starts the processor (or takes the running
// one), advertises the beacon with its scan response, reports connections
// and resumes advertising after each disconnection.
#include <stdio.h>
#include <string.h>

#include "ble_coex_configuration.h"
#include "ble_ibeacon.h"
#include "ibeacon_internal.h"
#include "rsi_bt_common_apis.h"
#include "sl_wifi.h"
#include "sl_wifi_device.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/status.h"

extern "C" {

const uint8_t ble_ibeacon_advertise_data[30] = {
    0x02, 0x01, 0x1A,                                // flags
    0x1A, 0xFF,                                      // manufacturer specific data, 26 bytes
    0x4C, 0x00,                                      // Apple
    0x02, 0x15,                                      // iBeacon, 21 bytes follow
    0xFB, 0x0B, 0x57, 0xA2, 0x82, 0x28, 0x44, 0xCD,  // proximity UUID
    0x91, 0x3A, 0x94, 0xA1, 0x22, 0xBA, 0x12, 0x06,  //
    0x11, 0x22,                                      // major, big-endian
    0x33, 0x44,                                      // minor, big-endian
    0x33,                                            // measured power
};

const uint8_t ble_ibeacon_scan_response_data[31] = {
    0x02, 0x01, 0x06,                                               // flags
    0x0B, 0x09, 'i', 'B', 'e', 'a', 'c', 'o', 'n', 'Q', 'V', 'N',  // complete local name
};

}  // extern "C"

namespace {

constexpr const char *kLocalName = "iBeaconQVN";


// The running tool, for the GAP callbacks (which carry no context). Set
// before the claim and cleared after its release.
BLETiBeaconApp *volatile running_app = nullptr;

void notify(BLETiBeaconApp *app) { (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg)); }

#define NOTIFY(app, ...)                         \
  do {                                           \
    vuno_string_printf((app)->msg, __VA_ARGS__); \
    notify(app);                                 \
  } while (0)

void address_text(const uint8_t *address, char *text) {
  snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", address[5], address[4], address[3], address[2], address[1],
           address[0]);
}

void on_connect(rsi_ble_event_conn_status_t *event) {
  BLETiBeaconApp *app = running_app;
  if (app == nullptr) return;
  rsi_ble_event_enhance_conn_status_t &c = app->connected;
  c = {};
  c.dev_addr_type = event->dev_addr_type;
  memcpy(c.dev_addr, event->dev_addr, RSI_DEV_ADDR_LEN);
  c.status = event->status;
  app->link_up = true;
  if (!app->worker_done) vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLETiBeaconEvtConnected);
}

void on_enhance_connect(rsi_ble_event_enhance_conn_status_t *event) {
  BLETiBeaconApp *app = running_app;
  if (app == nullptr) return;
  app->connected = *event;
  app->link_up = true;
  if (!app->worker_done) vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLETiBeaconEvtConnected);
}

void on_disconnect(rsi_ble_event_disconnect_t *event, uint16_t) {
  BLETiBeaconApp *app = running_app;
  if (app == nullptr) return;
  app->disconnected = *event;
  app->link_up = false;
  if (!app->worker_done) vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLETiBeaconEvtDisconnected);
}

// The beacon takes every BLE event while it runs; it acts on these three.
const BleCallbacks kCallbacks = {
    {nullptr, on_connect, on_disconnect, nullptr, nullptr, on_enhance_connect, nullptr, nullptr, nullptr},
    {},
    {},
};

// Gives the processor back as the tool found it: stops it when the tool
// started it; else ends the beacon's advertising and its central's link
// (waiting, a tick at a time and at most a second, for the disconnection,
// which still reaches the tool) and leaves it running. Call while the
// claim holds.
void give_back_nwp(BLETiBeaconApp *app) {
  if (app->started_nwp) {
    (void)sl_wifi_deinit();
    app->started_nwp = false;
    return;
  }
  (void)rsi_ble_stop_advertising();
  if (app->link_up && rsi_ble_disconnect(app->connected.dev_addr) == 0) {
    for (int tick = 0; tick < 1000 && app->link_up; tick++) vuno_delay_tick(1);
  }
}

// Steps 1 to 7; false when a required step failed (reported already).
bool bring_up(BLETiBeaconApp *app) {
  const sl_status_t init = sl_wifi_init(&ble_coex_device_configuration, nullptr, sl_wifi_default_event_handler);
  if (init == SL_STATUS_OK) {
    app->started_nwp = true;
  } else if (init == SL_STATUS_ALREADY_INITIALIZED) {
    // The services run the processor: borrow it, leave it running.
    VUNO_LOG_I(BLE_IBEACON_TAG, "Network processor already running");
    (void)rsi_ble_stop_advertising();
  } else {
    NOTIFY(app, "Wi-Fi Initialization Failed, Error Code : 0x%lX", static_cast<unsigned long>(init));
    return false;
  }
  NOTIFY(app, "Wi-Fi coex mode initialization is successful");

  sl_wifi_firmware_version_t version = {};
  const sl_status_t got_version = sl_wifi_get_firmware_version(&version);
  if (got_version == SL_STATUS_OK) {
    NOTIFY(app, "Firmware version is: %x%x.%d.%d.%d.%d.%d.%d", version.chip_id, version.rom_id, version.major,
           version.minor, version.security_version, version.patch_num, version.customer_id, version.build_num);
  } else {
    NOTIFY(app, "Firmware version Failed, Error Code : 0x%lX", static_cast<unsigned long>(got_version));
  }

  running_app = app;
  app->claim = ble_callbacks_claim(&kCallbacks);
  int32_t status = rsi_bt_get_local_device_address(app->local_address);
  if (status != 0) {
    NOTIFY(app, "Get local device address failed = %lx", static_cast<unsigned long>(status));
    return false;
  }
  char text[18];
  address_text(app->local_address, text);
  NOTIFY(app, "Local device address %s", text);

  status = rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(kLocalName));
  if (status != 0) {
    NOTIFY(app, "Failed to set local name, error code : %lx", static_cast<unsigned long>(status));
    return false;
  }
  status = rsi_bt_get_local_name(&app->local_name);
  if (status != 0) {
    NOTIFY(app, "Failed to get local name, error code : %lx", static_cast<unsigned long>(status));
    return false;
  }
  NOTIFY(app, "Local name set to: %s", reinterpret_cast<const char *>(app->local_name.name));

  NOTIFY(app, "Start advertising ...");
  (void)rsi_ble_set_advertise_data(ble_ibeacon_advertise_data, sizeof(ble_ibeacon_advertise_data));
  NOTIFY(app, "Set Advertise Data Success");
  status = rsi_ble_set_scan_response_data(ble_ibeacon_scan_response_data, sizeof(ble_ibeacon_scan_response_data));
  if (status != 0) {
    NOTIFY(app, "Set Scan Response Data Failed, error code : %lx", static_cast<unsigned long>(status));
    return false;
  }
  NOTIFY(app, "Set Scan Response Data Success");
  status = rsi_ble_start_advertising();
  if (status != 0) {
    NOTIFY(app, "Failed to start advertising, error code : %lx", static_cast<unsigned long>(status));
    return false;
  }
  NOTIFY(app, "Start advertising ...");
  return true;
}

// Handles one connection or disconnection; false when a read failed.
bool handle(BLETiBeaconApp *app, uint32_t flags) {
  if ((flags & BLETiBeaconEvtConnected) != 0) {
    address_text(app->connected.dev_addr, app->remote_address);
    const int32_t status = rsi_bt_get_rssi(app->connected.dev_addr, &app->rssi);
    if (status != 0) {
      NOTIFY(app, "Failed to get RSSI, error code : %lx", static_cast<unsigned long>(status));
      return false;
    }
    NOTIFY(app, "Connected to address : %s RSSI : %d", app->remote_address, app->rssi);
  }
  if ((flags & BLETiBeaconEvtDisconnected) != 0) {
    NOTIFY(app, "Disconnected");
    const int32_t status = rsi_ble_get_device_state(&app->device_state);
    if (status != 0) {
      NOTIFY(app, "Failed to get device state, error code : %lx", static_cast<unsigned long>(status));
      return false;
    }
    // Until it succeeds, but a tick apart so that lower threads run, and
    // not past the user's exit.
    while (!app->exit) {
      const int32_t started = rsi_ble_start_advertising();
      if (started == 0) {
        NOTIFY(app, "Start advertising ...");
        break;
      }
      NOTIFY(app, "Failed to start advertising, error code : %lx", static_cast<unsigned long>(started));
      vuno_delay_tick(1);
    }
  }
  return true;
}

int32_t worker(void *context) {
  BLETiBeaconApp *app = static_cast<BLETiBeaconApp *>(context);
  if (!bring_up(app)) {
    app->worker_done = true;
    return 0;
  }
  VUNO_LOG_D(BLE_IBEACON_TAG, "Worker Start");
  while (!app->exit) {
    const uint32_t flags = vuno_thread_flags_wait(
        BLETiBeaconEvtConnected | BLETiBeaconEvtDisconnected | BLETiBeaconEvtExit, VunoFlagWaitAny, VunoWaitForever);
    if ((flags & VunoFlagError) != 0) continue;
    if ((flags & BLETiBeaconEvtExit) != 0) break;
    if (!handle(app, flags)) {
      app->worker_done = true;
      return 0;
    }
  }
  give_back_nwp(app);
  ble_callbacks_release(app->claim);
  app->claim = nullptr;
  app->worker_done = true;
  VUNO_LOG_D(BLE_IBEACON_TAG, "Worker Stop");
  return 0;
}

}  // namespace

BLETiBeaconApp *ble_ibeacon_app_start(CliShell *shell) {
  VUNO_LOG_I(BLE_IBEACON_TAG, "Starting");
  BLETiBeaconApp *app = static_cast<BLETiBeaconApp *>(memmgr_calloc(1, sizeof(BLETiBeaconApp)));
  app->msg = vuno_string_alloc();
  app->shell = shell;
  app->state = BLETestStateIdle;
  app->thread = vuno_thread_alloc_ex("BLEiBeaconAppWorker", 2048, worker, app);
  vuno_thread_start(app->thread);
  return app;
}

void ble_ibeacon_app_stop(BLETiBeaconApp *app) {
  VUNO_LOG_I(BLE_IBEACON_TAG, "Stopping");
  app->exit = true;
  vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLETiBeaconEvtExit);
  vuno_thread_join(app->thread);
  vuno_thread_free(app->thread);
  // A worker that ended on a failure leaves the claim and the processor:
  // both go back here, so every way out leaves them as the tool found them.
  app->worker_done = true;
  const bool left = app->claim != nullptr || app->started_nwp;
  if (left) give_back_nwp(app);
  ble_callbacks_release(app->claim);
  running_app = nullptr;
  vuno_string_free(app->msg);
  memmgr_free(app);
}
