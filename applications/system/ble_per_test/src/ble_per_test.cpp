// The "ble_per_test" command: its nested shell with the banner, and the
// app's start (processor, region, WLAN radio, identity, the PER defaults)
// and stop.
#include <stdio.h>

#include "ble_per_internal.h"
#include "ble_per_test.h"
#include "cli/registry.h"
#include "sl_si91x_radio.h"
#include "sl_wifi.h"
#include "sl_wifi_device.h"
#include "vuno/heap.h"
#include "vuno/log.h"

namespace ble_per {
namespace {

constexpr uint32_t kPerAccessAddress = 0x71764129u;
constexpr const char *kLocalName = "BLE_PERIPHERAL";

const rsi_ble_per_transmit_t per_tx_defaults = {
    RSI_BLE_PER_TRANSMIT_CMD_ID,  // cmd_ix
    1,                            // enable
    kPerAccessAddress,            // access_addr
    32,                           // pkt_len
    RSI_BLE_PER_PHY_2M,           // phy_rate
    10,                           // rx_chnl_num
    10,                           // tx_chnl_num
    0,                            // scrambler_seed
    0,                            // payload_type: PRBS9
    1,                            // le_chnl_type
    RSI_BLE_PER_MAX_POWER,        // tx_power
    RSI_BLE_PER_BURST_MODE,       // transmit_mode
    RSI_BLE_PER_NO_HOPPING,       // freq_hop_en
    2,                            // ant_sel
    0,                            // inter_pkt_gap
    0,                            // pll_mode
    1,                            // rf_type
    2,                            // rf_chain
};

const rsi_ble_per_receive_t per_rx_defaults = {
    RSI_BLE_PER_RECEIVE_CMD_ID,  // cmd_ix
    1,                           // enable
    kPerAccessAddress,           // access_addr
    1,                           // ext_data_len_indication
    RSI_BLE_PER_PHY_2M,          // phy_rate
    10,                          // rx_chnl_num
    10,                          // tx_chnl_num
    0,                           // scrambler_seed
    1,                           // le_chnl_type
    0,                           // loop_back_mode
    RSI_BLE_PER_NO_HOPPING,      // freq_hop_en
    2,                           // ant_sel
    0,                           // duty_cycling_en
    0,                           // pll_mode
    1,                           // rf_type
    2,                           // rf_chain
};

void ble_per_test_motd(void *) {
  puts("\r\n+---------------------------+\r");
  puts("| Welcome to BLE PER shell! |\r");
  puts("+---------------------------+\r\n\r");
  puts("Tests the BLE PER peripheral role.\r");
}

void notify(BLEPerTestApp *app) { (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg)); }

#define NOTIFY(app, ...)                         \
  do {                                           \
    vuno_string_printf((app)->msg, __VA_ARGS__); \
    notify(app);                                 \
  } while (0)

// A failed step: its message; false.
bool failed(BLEPerTestApp *app, const char *format, sl_status_t status) {
  vuno_string_printf(app->msg, format, static_cast<unsigned long>(status));
  notify(app);
  return false;
}

bool bring_up(BLEPerTestApp *app) {
  sl_status_t status = nwp_hold_start(&app->nwp, BLE_PER_TEST_TAG);
  if (status != SL_STATUS_OK) return failed(app, "Wireless initialization failed, error code: 0x%08lX", status);
  NOTIFY(app, "Wireless Initialization Success");
  if (app->nwp.started_nwp) {
    status = sl_si91x_set_device_region(SL_WIFI_CLIENT_MODE, SL_WIFI_BAND_MODE_2_4GHZ, SL_WIFI_REGION_US);
    if (status != SL_STATUS_OK) return failed(app, "Failed to set region, error code: 0x%08lX", status);
    NOTIFY(app, "Set Region Success");
    status = sl_si91x_disable_radio();
    if (status != SL_STATUS_OK) return failed(app, "Failed to disable WLAN radio, error code: 0x%08lX", status);
    NOTIFY(app, "Disable WLAN radio success");
  } else {
    // The Wi-Fi service's station lives on this radio.
    NOTIFY(app, "Region and WLAN radio left as the running services set them");
  }
  sl_wifi_firmware_version_t version = {};
  status = sl_wifi_get_firmware_version(&version);
  if (status != SL_STATUS_OK) return failed(app, "Failed to fetch firmware version, error code: 0x%08lX", status);
  NOTIFY(app, "Firmware version is: %x%x.%d.%d.%d.%d.%d.%d", version.chip_id, version.rom_id, version.major,
         version.minor, version.security_version, version.patch_num, version.customer_id, version.build_num);
  int32_t result = rsi_bt_get_local_device_address(app->local_address);
  if (result != 0) {
    return failed(app, "Failed to get local device address, error code: 0x%08lX", static_cast<sl_status_t>(result));
  }
  char text[18];
  address_text(app->local_address, text);
  NOTIFY(app, "Local device address : %s", text);
  result = nwp_hold_set_name(&app->nwp, kLocalName);
  if (result != 0) return failed(app, "Failed to set local name, error code: 0x%08lX", static_cast<sl_status_t>(result));
  result = rsi_bt_get_local_name(&app->local_name);
  if (result != 0) return failed(app, "Failed to get local name, error code: 0x%08lX", static_cast<sl_status_t>(result));
  NOTIFY(app, "Local name set to: %s", reinterpret_cast<const char *>(app->local_name.name));
  NOTIFY(app, "start_app: 1");
  return true;
}

}  // namespace

bool ble_per_test_app_start(BLEPerTestApp *app) {
  VUNO_LOG_I(BLE_PER_TEST_TAG, "Starting");
  app->state = BLEPerTestStateIdle;
  app->rsi_ble_per_tx = per_tx_defaults;
  app->rsi_ble_per_rx = per_rx_defaults;
  if (bring_up(app)) return true;
  NOTIFY(app, "Failed to start BLE PER test");
  ble_per_test_app_stop(app);
  return false;
}

void ble_per_test_app_stop(BLEPerTestApp *app) {
  VUNO_LOG_I(BLE_PER_TEST_TAG, "Stopping");
  ble_per_test_stats_stop(app);
  // A processor that runs on after the tool must not go on testing.
  if (app->state == BLEPerTestStateTx) {
    rsi_ble_per_transmit_t stop = app->rsi_ble_per_tx;
    stop.enable = 0;
    (void)rsi_ble_per_transmit(&stop);
  } else if (app->state == BLEPerTestStateRx) {
    rsi_ble_per_receive_t stop = app->rsi_ble_per_rx;
    stop.enable = 0;
    (void)rsi_ble_per_receive(&stop);
  }
  app->state = BLEPerTestStateIdle;
  const sl_status_t status = nwp_hold_release(&app->nwp);
  VUNO_LOG_I(BLE_PER_TEST_TAG, "Wi-Fi deinit status: 0x%08lX", static_cast<unsigned long>(status));
}

}  // namespace ble_per

using namespace ble_per;

extern "C" void ble_per_test_command(PipeSide *pipe, VunoString *, void *) {
  run_tool<BLEPerTestApp>(pipe, ble_per_test_motd, ble_per_test_app_start, ble_per_test_app_stop,
                          ble_per_test_register);
}
