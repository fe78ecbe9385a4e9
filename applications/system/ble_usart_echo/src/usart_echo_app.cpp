// The echo tool's worker: starts the processor (or takes the running one),
// adds the UART-style service, advertises, and handles the central's
// connection, link updates and writes, echoing each write to the receive
// value as a notification of the transmit value.
#include <stdio.h>
#include <string.h>

#include "ble_coex_configuration.h"
#include "ble_usart_echo.h"
#include "rsi_bt_common_apis.h"
#include "sl_wifi.h"
#include "sl_wifi_device.h"
#include "usart_echo_internal.h"
#include "vuno/check.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

extern "C" {

const uint8_t ble_usart_echo_advertise_data[19] = {
    0x02, 0x01, 0x06,  // flags
    0x0F, 0x09, 'Q', 'V', 'N', '_', 'U', 's', 'a', 'r', 't', '_', 'E', 'c', 'h', 'o',  // complete local name
};

}  // extern "C"

namespace {


// The UUIDs in the processor's form: 6E40000n-B5A3-F393-E0A9-E50E24DCCA9E.
uuid_t uart_uuid(uint32_t n) {
  uuid_t uuid = {};
  uuid.size = 16;
  uuid.val.val128 = {0x6E400000u | n, 0xB5A3, 0xF393, {0xA9, 0xE0, 0x0E, 0xE5, 0x9E, 0xCA, 0xDC, 0x24}};
  return uuid;
}

constexpr uint8_t kPropertyRead = 0x02;
constexpr uint8_t kPropertyWrite = 0x08;
constexpr uint8_t kPropertyNotify = 0x10;
constexpr uint16_t kConfigWriteToHost = 0x10;
constexpr uint32_t kPhyRetryTicks = 500;

#define RED "\033[31m"
#define RESET "\033[0m"

void notify(BLEUsartEchoApp *app) { (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg)); }

#define NOTIFY(app, ...)                         \
  do {                                           \
    vuno_string_printf((app)->msg, __VA_ARGS__); \
    notify(app);                                 \
  } while (0)

#define NOTIFY_ERROR(app, format, ...)                                \
  do {                                                                \
    vuno_string_printf((app)->msg, RED format RESET, __VA_ARGS__);    \
    notify(app);                                                      \
  } while (0)

unsigned long ul(int32_t status) { return static_cast<unsigned long>(static_cast<uint32_t>(status)); }

void address_text(const uint8_t *address, char *text) {
  snprintf(text, 18, "%02X:%02X:%02X:%02X:%02X:%02X", address[5], address[4], address[3], address[2], address[1],
           address[0]);
}

// One attribute of the service.
void add_attribute(void *service, uint16_t handle, const uuid_t &type, uint8_t properties, const uint8_t *data,
                   uint16_t length, uint16_t config) {
  rsi_ble_req_add_att_t request = {};
  request.serv_handler = service;
  request.handle = handle;
  request.config_bitmap = config;
  request.att_uuid = type;
  request.property = properties;
  request.data_len = length;
  memcpy(request.data, data, length);
  const int32_t status = rsi_ble_add_attribute(&request);
  if (status != 0) VUNO_LOG_W(BLE_USART_ECHO_TAG, "Status: %04lX", ul(status));
}

// A characteristic's declaration at `handle` and its value after it.
void add_characteristic(void *service, uint16_t handle, uint32_t n, uint8_t properties) {
  const uuid_t value_uuid = uart_uuid(n);
  uint8_t declaration[20] = {properties, 0, static_cast<uint8_t>(handle + 1), static_cast<uint8_t>((handle + 1) >> 8)};
  memcpy(declaration + 4, &value_uuid.val.val128, 16);
  uuid_t characteristic = {};
  characteristic.size = 2;
  characteristic.val.val16 = 0x2803;
  add_attribute(service, handle, characteristic, kPropertyRead, declaration, sizeof(declaration), 0);
  const uint8_t empty[1] = {0};
  add_attribute(service, static_cast<uint16_t>(handle + 1), value_uuid, properties, empty, 0, kConfigWriteToHost);
}

// The service: receive characteristic (read, write) and transmit
// characteristic (read, notify) with its CCCD.
void add_service(BLEUsartEchoApp *app) {
  rsi_ble_resp_add_serv_t service = {};
  const int32_t status = rsi_ble_add_service(uart_uuid(1), &service);
  if (status != 0) {
    VUNO_LOG_W(BLE_USART_ECHO_TAG, "Status: %04lX", ul(status));
    return;
  }
  const uint16_t start = service.start_handle;
  add_characteristic(service.serv_handler, static_cast<uint16_t>(start + 1), 2, kPropertyRead | kPropertyWrite);
  app->ble_att1_val_hndl = static_cast<uint16_t>(start + 2);
  add_characteristic(service.serv_handler, static_cast<uint16_t>(start + 3), 3, kPropertyRead | kPropertyNotify);
  app->ble_att2_val_hndl = static_cast<uint16_t>(start + 4);
  uuid_t cccd = {};
  cccd.size = 2;
  cccd.val.val16 = 0x2902;
  const uint8_t off[2] = {0, 0};
  add_attribute(service.serv_handler, static_cast<uint16_t>(start + 5), cccd, kPropertyRead | kPropertyWrite, off,
                sizeof(off), kConfigWriteToHost);
}

void start_advertising(BLEUsartEchoApp *app) {
  const int32_t status = rsi_ble_start_advertising();
  if (status == 0) {
    NOTIFY(app, "Start advertising ... Local Name : %s", BLE_USART_ECHO_NAME);
  } else {
    NOTIFY_ERROR(app, "Failed to start advertising, error code : 0x%08lx", ul(status));
  }
}

// A required step failed: its message is out; the system stops.
[[noreturn]] void fatal() { vuno_crash(VUNO_CRASH_MESSAGE_FATAL); }

// Steps 1 to 4.
void bring_up(BLEUsartEchoApp *app) {
  const sl_status_t init = sl_wifi_init(&ble_coex_device_configuration, nullptr, sl_wifi_default_event_handler);
  if (init == SL_STATUS_OK) {
    app->started_nwp = true;
  } else if (init == SL_STATUS_ALREADY_INITIALIZED) {
    // The services run the processor: borrow it, leave it running.
    VUNO_LOG_I(BLE_USART_ECHO_TAG, "Network processor already running");
    (void)rsi_ble_stop_advertising();
  } else {
    NOTIFY_ERROR(app, "Wi-Fi Initialization Failed, Error Code : 0x0x%08lx", static_cast<unsigned long>(init));
    fatal();
  }
  NOTIFY(app, "Wireless Initialization Success");

  sl_wifi_firmware_version_t version = {};
  const sl_status_t got_version = sl_wifi_get_firmware_version(&version);
  if (got_version == SL_STATUS_OK) {
    NOTIFY(app, "Firmware version is: %x%x.%d.%d.%d.%d.%d.%d", version.chip_id, version.rom_id, version.major,
           version.minor, version.security_version, version.patch_num, version.customer_id, version.build_num);
  } else {
    NOTIFY_ERROR(app, "Firmware version Failed, Error Code : 0x0x%08lx", static_cast<unsigned long>(got_version));
  }

  uint8_t local_address[RSI_DEV_ADDR_LEN] = {};
  int32_t status = rsi_bt_get_local_device_address(local_address);
  if (status != 0) {
    NOTIFY_ERROR(app, "Get local device address failed = 0x%08lx", ul(status));
    fatal();
  }
  char text[18];
  address_text(local_address, text);
  NOTIFY(app, "Local device address %s", text);

  ble_usart_echo_app_instance = app;
  app->claim = ble_callbacks_claim(&ble_usart_echo_callbacks);
  add_service(app);
  status = rsi_bt_set_local_name(reinterpret_cast<const uint8_t *>(BLE_USART_ECHO_NAME));
  if (status != 0) {
    NOTIFY_ERROR(app, "Failed to set local name, error code : 0x%08lx", ul(status));
    fatal();
  }
  (void)rsi_ble_set_advertise_data(ble_usart_echo_advertise_data, sizeof(ble_usart_echo_advertise_data));
  start_advertising(app);
}

// Asks for the 2M PHY; false when the request is to be tried again.
bool request_2m_phy(BLEUsartEchoApp *app) {
  const int32_t status = rsi_ble_setphy(app->remote_address, 2, 2, 0);
  if (status == 0) return true;
  if (status == RSI_ERROR_BLE_NOT_CONNECTED) {
    NOTIFY_ERROR(app, "Failed to set phy, error code : 0x%08lx", ul(status));
    return true;
  }
  return false;
}

bool supports_2m_phy(const rsi_ble_event_remote_features_t &features) {
  return (features.remote_features[1] & 0x01) != 0;
}

void on_connected(BLEUsartEchoApp *app) {
  rsi_ble_event_enhance_conn_status_t connected;
  ble_usart_echo_copy(&connected, &app->connected, sizeof(connected));
  memcpy(app->remote_address, connected.dev_addr, RSI_DEV_ADDR_LEN);
  app->remote_address_type = connected.dev_addr_type;
  address_text(app->remote_address, app->str_remote_address);
  app->device_found = 1;
  NOTIFY(app, "Connected, str_remote_address : %s", app->str_remote_address);
  int32_t status = rsi_ble_mtu_exchange_event(app->remote_address, 240);
  if (status != 0) NOTIFY_ERROR(app, "MTU request cmd failed with error code = 0x%08lx", ul(status));
  if (app->conn_params_updated == 0) {
    status = rsi_ble_conn_params_update(app->remote_address, 8, 8, 0, 2000);
    if (status != 0) NOTIFY_ERROR(app, "Failed to update connection parameters, error code : 0x%08lx", ul(status));
  }
}

void on_disconnected(BLEUsartEchoApp *app) {
  NOTIFY(app, "Disconnected, str_remote_address : %s", app->str_remote_address);
  app->device_found = 0;
  app->conn_params_updated = 0;
  start_advertising(app);
}

// Returns the flags to raise again.
uint32_t on_remote_features(BLEUsartEchoApp *app) {
  rsi_ble_event_remote_features_t features;
  ble_usart_echo_copy(&features, &app->remote_features, sizeof(features));
  NOTIFY(app, "Feature received is 0x%x", features.remote_features[0]);
  if ((features.remote_features[0] & 0x20) != 0) {
    const int32_t status = rsi_ble_set_data_len(app->remote_address, 251, 17040);
    if (status == 0) return 0;
    NOTIFY_ERROR(app, "Failed to set data length, error code : 0x%08lx", ul(status));
    // Again a tick later while the link lasts, so that lower threads run.
    if (status == RSI_ERROR_BLE_NOT_CONNECTED || app->device_found == 0) return 0;
    vuno_delay_tick(1);
    return BLEUsartEchoEvtReceveRemoteFeatures;
  }
  if (supports_2m_phy(features) && !request_2m_phy(app)) return BLEUsartEchoEvtDataLengthChange;
  return 0;
}

uint32_t on_data_length(BLEUsartEchoApp *app) {
  rsi_ble_event_data_length_update_t length;
  ble_usart_echo_copy(&length, &app->data_length, sizeof(length));
  NOTIFY(app, "Max_tx_octets: %d\r\nMax_tx_time: %d\r\nMax_rx_octets: %d\r\nMax_rx_time: %d", length.MaxTxOctets,
         length.MaxTxTime, length.MaxRxOctets, length.MaxRxTime);
  rsi_ble_event_remote_features_t features;
  ble_usart_echo_copy(&features, &app->remote_features, sizeof(features));
  if (!supports_2m_phy(features)) return 0;
  vuno_delay_tick(kPhyRetryTicks);
  return request_2m_phy(app) ? 0 : BLEUsartEchoEvtDataLengthChange;
}

void on_mtu(BLEUsartEchoApp *app) {
  rsi_ble_event_mtu_t mtu;
  ble_usart_echo_copy(&mtu, &app->mtu, sizeof(mtu));
  char text[18];
  address_text(mtu.dev_addr, text);
  NOTIFY(app, "MTU size received from remote device(%s) is %u", text, mtu.mtu_size);
  const int32_t status = rsi_ble_set_wo_resp_notify_buf_info(app->remote_address, 1, 1);
  if (status == 0) {
    NOTIFY(app, "Buffer configuration done for notify and set_att cmds buf mode = %d , max buff count =%d", 1, 1);
  } else {
    NOTIFY_ERROR(app, "Failed to set the buffer configuration mode, error: 0x%08lx", ul(status));
  }
}

void on_write(BLEUsartEchoApp *app) {
  // The worker's own copy: the central may write again once answered.
  rsi_ble_event_write_t taken;
  ble_usart_echo_copy(&taken, &app->write, sizeof(taken));
  NOTIFY(app, "Received packet type = %u", taken.pkt_type);
  const uint16_t length = taken.length < RSI_BLE_MAX_ATT_VALUE ? taken.length : RSI_BLE_MAX_ATT_VALUE;
  if (taken.handle != app->ble_att1_val_hndl) {
    (void)rsi_ble_gatt_write_response(taken.dev_addr, 0);
    return;
  }
  // Bytes from the air, shown with every one that is not printable ASCII
  // replaced, so that a central cannot drive the operator's terminal.
  char shown[RSI_BLE_MAX_ATT_VALUE + 1];
  for (uint16_t n = 0; n < length; n++) {
    const uint8_t b = taken.att_value[n];
    shown[n] = b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
  }
  shown[length] = '\0';
  NOTIFY(app, "Received data: %s", shown);
  (void)rsi_ble_gatt_write_response(taken.dev_addr, 0);
  (void)rsi_ble_notify_value(taken.dev_addr, app->ble_att2_val_hndl, length, taken.att_value);
}

// Handles `flags` in the tool's order; the flags to raise again.
uint32_t handle(BLEUsartEchoApp *app, uint32_t flags) {
  uint32_t again = 0;
  if ((flags & BLEUsartEchoEvtConnected) != 0) on_connected(app);
  if ((flags & BLEUsartEchoEvtDisconnected) != 0) on_disconnected(app);
  if ((flags & BLEUsartEchoEvtReceveRemoteFeatures) != 0) again |= on_remote_features(app);
  if ((flags & BLEUsartEchoEvtDataLengthChange) != 0) again |= on_data_length(app);
  if ((flags & BLEUsartEchoEvtPhyUpdateComplete) != 0) {
    rsi_ble_event_phy_update_t phy;
    ble_usart_echo_copy(&phy, &app->phy_update, sizeof(phy));
    NOTIFY(app, "Tx Phy rate = 0x%x  and Rx Phy rate = 0x%x", phy.TxPhy, phy.RxPhy);
  }
  if ((flags & BLEUsartEchoEvtConnUpdate) != 0) {
    rsi_ble_event_conn_update_t update;
    ble_usart_echo_copy(&update, &app->conn_update, sizeof(update));
    app->conn_params_updated = 1;
    NOTIFY(app,
           "Connection parameters update completed \r\n Connection interval = %d, Latency = %d, Supervision Timeout = "
           "%d",
           update.conn_interval, update.conn_latency, update.timeout);
  }
  if ((flags & BLEUsartEchoEvtMtu) != 0) on_mtu(app);
  if ((flags & BLEUsartEchoEvtWrite) != 0) on_write(app);
  return again;
}

// Gives the processor back as the tool found it: stops it when the tool
// started it; else ends the tool's advertising and its link, so that the
// services get the processor without the tool's central.
void give_back_nwp(BLEUsartEchoApp *app) {
  if (app->started_nwp) {
    (void)sl_wifi_deinit();
    app->started_nwp = false;
    return;
  }
  (void)rsi_ble_stop_advertising();
  if (app->device_found != 0 && rsi_ble_disconnect(app->remote_address) == 0) {
    // The disconnection event still reaches the tool, not the services.
    (void)vuno_thread_flags_wait(BLEUsartEchoEvtDisconnected, VunoFlagWaitAny, 1000);
  }
}

int32_t worker(void *context) {
  BLEUsartEchoApp *app = static_cast<BLEUsartEchoApp *>(context);
  bring_up(app);
  VUNO_LOG_D(BLE_USART_ECHO_TAG, "Worker Start");
  while (!app->exit) {
    const uint32_t flags = vuno_thread_flags_wait(BLEUsartEchoEvtAll, VunoFlagWaitAny, VunoWaitForever);
    if ((flags & VunoFlagError) != 0) continue;
    const uint32_t again = handle(app, flags & ~static_cast<uint32_t>(BLEUsartEchoEvtExit));
    if ((flags & BLEUsartEchoEvtExit) != 0) break;
    if (again != 0) vuno_thread_flags_set(vuno_thread_get_id(app->thread), again);
  }
  give_back_nwp(app);
  ble_callbacks_release(app->claim);
  app->claim = nullptr;
  ble_usart_echo_app_instance = nullptr;
  VUNO_LOG_D(BLE_USART_ECHO_TAG, "Worker Stop");
  return 0;
}

}  // namespace

BLEUsartEchoApp *ble_usart_echo_app_start(CliShell *shell) {
  VUNO_LOG_I(BLE_USART_ECHO_TAG, "Starting");
  BLEUsartEchoApp *app = static_cast<BLEUsartEchoApp *>(memmgr_calloc(1, sizeof(BLEUsartEchoApp)));
  app->msg = vuno_string_alloc();
  app->shell = shell;
  app->state = BLEUsartEchoStateIdle;
  app->thread = vuno_thread_alloc_ex("BLEUssartEchoAppWorker", 2048, worker, app);
  vuno_thread_start(app->thread);
  return app;
}

void ble_usart_echo_app_stop(BLEUsartEchoApp *app) {
  VUNO_LOG_I(BLE_USART_ECHO_TAG, "Stopping");
  app->exit = true;
  vuno_thread_flags_set(vuno_thread_get_id(app->thread), BLEUsartEchoEvtExit);
  vuno_thread_join(app->thread);
  vuno_thread_free(app->thread);
  vuno_string_free(app->msg);
  memmgr_free(app);
}
