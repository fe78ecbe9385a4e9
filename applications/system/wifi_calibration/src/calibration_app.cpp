// The calibration tool's start and stop, the restart of the transmission
// after a change, and the DPD sequence.
#include <stdio.h>
#include <string.h>

#include "calibration_internal.h"
#include "sl_net.h"
#include "sl_wifi_device.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

sl_wifi_request_tx_test_info_t tx_test_info = {
    1,    // enable
    12,   // power, dBm
    139,  // rate: 6 Mbit/s
    30,   // length
    1,    // mode
    1,    // channel
};

namespace {

constexpr uint32_t kStepMs = 200;
constexpr uint32_t kDpdStepMs = 1000;
constexpr uint16_t kDpdChannels[] = {1, 3, 6, 8, 11, 13};

const sl_wifi_device_configuration_t calibration_configuration = {
    0x31,     // boot_option
    nullptr,  // no MAC address
    0,        // band: 2.4 GHz
    4,        // region_code
    {
        8,            // oper_mode: transmit test
        6,            // coex_mode
        4,            // feature_bit_map
        0x80000000u,  // tcp_ip_feature_bit_map
        0x28440000u,  // custom_feature_bit_map
        0,            // ext_custom_feature_bit_map
        0x80000000u,  // bt_feature_bit_map
        0,            // ext_tcp_ip_feature_bit_map
        0,            // ble_feature_bit_map
        0,            // ble_ext_feature_bit_map
        0,            // config_feature_bit_map
    },
    {0, 0, 0},
    0,
    0,
};

void notify(CalibApp *app, const char *text) {
  vuno_string_set_str(app->msg, text);
  (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg));
}

void notify_status(CalibApp *app, const char *format, sl_status_t status) {
  vuno_string_printf(app->msg, format, (unsigned long)status);
  (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg));
}

void set_defaults(CalibApp *app) {
  app->target.target = 1;
  app->calib_pkt.target = 1;
  app->calib_pkt.flags = 6;
  app->calib_pkt.xo_ctune = 80;
  app->freq_calib_pkt.frequency_offset_in_khz = 30;
  app->evm_offset_pkt.evm_offset_val = 12;
  app->evm_offset_pkt.evm_index = 1;
  app->evm_write_pkt.target = 1;
  app->evm_write_pkt.flags = 2;
  app->evm_write_pkt.evm_offset_11G_6M_24M_11N_MCS0_MCS2 = 10;
  app->dpd_calib_pkt.dpd_power_index = 127;
  app->state = 0;
}

}  // namespace

CalibApp *calibration_app_start(CliShell *shell) {
  VUNO_LOG_I(CALIBRATION_TAG, "Starting");
  CalibApp *app = static_cast<CalibApp *>(memmgr_calloc(1, sizeof(CalibApp)));
  app->msg = vuno_string_alloc();
  app->shell = shell;
  set_defaults(app);

  sl_status_t status = sl_net_init(SL_NET_WIFI_CLIENT_1_INTERFACE, &calibration_configuration, nullptr, nullptr);
  if (status == SL_STATUS_ALREADY_INITIALIZED) {
    // The services run the processor: use it as it runs and leave it so.
    VUNO_LOG_I(CALIBRATION_TAG, "Network processor already running");
  } else if (status != SL_STATUS_OK) {
    notify_status(app, "Failed to start Wi-Fi client interface: 0x%lx", status);
    vuno_delay_ms(kStepMs);
    calibration_app_stop(app);
    return nullptr;
  } else {
    app->started_nwp = true;
  }
  notify(app, "Wi-Fi initialization successful");
  VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi initialization successful");

  tx_test_info.mode = 1;
  status = sl_si91x_transmit_test_start(&tx_test_info);
  if (status != SL_STATUS_OK) {
    notify_status(app, "Transmit test start failed: 0x%lx", status);
    calibration_app_stop(app);
    return nullptr;
  }
  VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi transmit CONTINUOUS_MODE started");
  app->state = 1;
  vuno_delay_ms(kStepMs);
  status = sl_si91x_transmit_test_stop();
  if (status != SL_STATUS_OK) {
    notify_status(app, "Transmit test stop failed: 0x%lx", status);
    calibration_app_stop(app);
    return nullptr;
  }
  VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi transmit CONTINUOUS_MODE stopped");
  app->state = 0;
  vuno_delay_ms(kStepMs);

  tx_test_info.mode = 2;
  status = sl_si91x_transmit_test_start(&tx_test_info);
  if (status != SL_STATUS_OK) {
    notify_status(app, "Transmit test start failed: 0x%lx", status);
    calibration_app_stop(app);
    return nullptr;
  }
  notify(app, "Transmit test started");
  app->state = 1;
  VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi transmit started");
  return app;
}

void calibration_app_stop(CalibApp *app) {
  VUNO_LOG_I(CALIBRATION_TAG, "Stopping");
  if (app == nullptr) return;
  if (app->state == 1) {
    (void)sl_si91x_transmit_test_stop();
    VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi transmit stopped");
  }
  const bool started_nwp = app->started_nwp;
  vuno_string_free(app->msg);
  memmgr_free(app);
  if (started_nwp) {
    (void)sl_net_deinit(SL_NET_WIFI_CLIENT_1_INTERFACE);
    VUNO_LOG_D(CALIBRATION_TAG, "Wi-Fi deinitialization successful");
  }
}

void calibration_app_flow_transmit_tx(CalibApp *app) {
  const uint16_t mode = tx_test_info.mode;
  // After the DPD sequence or a failed restart nothing transmits: there is
  // nothing to stop, and stopping would only fail.
  sl_status_t status = app->state == 1 ? sl_si91x_transmit_test_stop() : SL_STATUS_OK;
  if (status == SL_STATUS_OK) {
    app->state = 0;
    vuno_delay_ms(kStepMs);
    tx_test_info.mode = 1;
    status = sl_si91x_transmit_test_start(&tx_test_info);
  }
  if (status == SL_STATUS_OK) {
    app->state = 1;
    vuno_delay_ms(kStepMs);
    status = sl_si91x_transmit_test_stop();
  }
  if (status == SL_STATUS_OK) {
    app->state = 0;
    vuno_delay_ms(kStepMs);
    tx_test_info.mode = mode;
    status = sl_si91x_transmit_test_start(&tx_test_info);
    if (status == SL_STATUS_OK) {
      puts("Transmit test started\r");
      app->state = 1;
      return;
    }
  }
  printf("Transmit test start failed: 0x%lx\r\n", (unsigned long)status);
}

sl_status_t calibration_app_process_dpd(CalibApp *app) {
  sl_status_t status = app->state == 1 ? sl_si91x_transmit_test_stop() : SL_STATUS_OK;
  if (status != SL_STATUS_OK) {
    printf("Transmit failed to stop %lx\r\n", (unsigned long)status);
    return status;
  }
  puts("Transmit command stopped\r");
  app->state = 0;
  for (const uint16_t channel : kDpdChannels) {
    tx_test_info.channel = channel;
    status = sl_si91x_transmit_test_start(&tx_test_info);
    if (status != SL_STATUS_OK) {
      printf("Transmit failed with channel num %lx\r\n", (unsigned long)status);
      return status;
    }
    printf("Transmit command started with channel num %x\r\n", channel);
    app->state = 1;
    vuno_delay_ms(kDpdStepMs);
    status = sl_si91x_transmit_test_stop();
    if (status != SL_STATUS_OK) {
      printf("Transmit failed to stop %lx\r\n", (unsigned long)status);
      return status;
    }
    puts("Transmit command stopped\r");
    app->state = 0;
    vuno_delay_ms(kDpdStepMs);
    status = sl_si91x_dpd_calibration(&app->dpd_calib_pkt);
    if (status != SL_STATUS_OK) {
      printf("rsi_calibration_dpd_failed %lx\r\n", (unsigned long)status);
      return status;
    }
    puts("calib val collect\r");
    vuno_delay_ms(kDpdStepMs);
  }
  sl_si91x_calibration_write_t commit = {};
  commit.target = 1;
  commit.flags = 0x100;
  status = sl_si91x_calibration_write(commit);
  if (status != SL_STATUS_OK) {
    printf("rsi_calib_write failed with error %lx\r\n", (unsigned long)status);
    return status;
  }
  puts("calib-write pass");
  vuno_delay_ms(kDpdStepMs);
  return status;
}
