// The "wifi_rf_test" command: its nested shell with the banner, the app's
// start (processor, statistics callback, antenna) and stop.
#include "wifi_rf_test.h"

#include <stdio.h>
#include <string.h>

#include "cli/registry.h"
#include "rf_test_internal.h"
#include "sl_net.h"
#include "sl_wifi_device.h"
#include "vuno/heap.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

// The RF test manual the banner names: a setting of the build.
#ifndef WIFI_RF_TEST_MANUAL
#define WIFI_RF_TEST_MANUAL "applications/system/wifi_rf_test/README.md"
#endif

namespace {

constexpr uint32_t kStopPauseMs = 100;

const sl_si91x_request_tx_test_info_t tx_test_info_default = {
    1,    // enable
    127,  // power: the highest
    139,  // rate: 6 Mbit/s
    100,  // length
    0,    // mode: burst
    1,    // channel
};

const sl_wifi_device_configuration_t wifi_rf_test_configuration = {
    0x31,     // boot_option
    nullptr,  // no MAC address
    0,        // band: 2.4 GHz
    4,        // region_code: world domain
    {
        8,            // oper_mode: transmit test
        0,            // coex_mode
        0x81,         // feature_bit_map
        0x80000004u,  // tcp_ip_feature_bit_map
        0x80000000u,  // custom_feature_bit_map
        0x20000000u,  // ext_custom_feature_bit_map
        0x40000000u,  // bt_feature_bit_map
        0x80000000u,  // ext_tcp_ip_feature_bit_map
        0,            // ble_feature_bit_map
        0,            // ble_ext_feature_bit_map
        1,            // config_feature_bit_map
    },
    {0, 0, 0},
    0,
    0,
};

void wifi_rf_test_motd(void *) {
  puts("\r\n+---------------------------------+\r");
  puts("| Welcome to Wi-Fi RF test shell! |\r");
  puts("+---------------------------------+\r\n\r");
  puts("Read the manual: " WIFI_RF_TEST_MANUAL "\r");
}

void notify(WifiRfTestApp *app) { (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(app->msg)); }

struct Command {
  const char *name;
  CliCommandExecuteCallback callback;
};

const Command kCommands[] = {
    {"rx", wifi_rf_test_command_rx},
    {"tx_start", wifi_rf_test_command_tx_start},
    {"tx_stop", wifi_rf_test_command_tx_stop},
    {"set_power", wifi_rf_test_command_set_power},
    {"set_channel", wifi_rf_test_command_set_channel},
    {"set_mode", wifi_rf_test_command_set_mode},
    {"set_rate", wifi_rf_test_command_set_rate},
};

}  // namespace

WifiRfTestApp *wifi_rf_test_app_start(CliShell *shell) {
  VUNO_LOG_I(WIFI_RF_TEST_TAG, "Starting");
  WifiRfTestApp *app = static_cast<WifiRfTestApp *>(memmgr_calloc(1, sizeof(WifiRfTestApp)));
  app->msg = vuno_string_alloc();
  app->shell = shell;
  app->state = WifiTestStateIdle;
  app->max_receive_stats_count = 10;
  app->tx_test_info = tx_test_info_default;
  app->msg_mutex = vuno_mutex_alloc(VunoMutexTypeNormal);

  sl_status_t status = sl_net_init(SL_NET_WIFI_CLIENT_INTERFACE, &wifi_rf_test_configuration, nullptr, nullptr);
  if (status == SL_STATUS_ALREADY_INITIALIZED) {
    // The services run the processor: use it as it runs and leave it so.
    VUNO_LOG_I(WIFI_RF_TEST_TAG, "Network processor already running");
    status = SL_STATUS_OK;
  } else if (status == SL_STATUS_OK) {
    app->started_nwp = true;
  }
  if (status != SL_STATUS_OK) {
    vuno_string_printf(app->msg, "\033[31mFailed to start Wi-Fi client interface: 0x%lx\033[0m",
                       (unsigned long)status);
    notify(app);
    wifi_rf_test_app_stop(app);
    return nullptr;
  }
  vuno_string_set_str(app->msg, "Wi-Fi initialization successful");
  notify(app);

  // The statistics group is the app's until it stops; the services'
  // callback has it back then.
  app->stats_claim = wifi_callbacks_claim(SL_WIFI_STATS_RESPONSE_EVENTS, wifi_rf_test_stats_receive_handler, app);

  status = sl_wifi_set_antenna(SL_WIFI_CLIENT_2_4GHZ_INTERFACE, SL_WIFI_ANTENNA_INTERNAL);
  if (status != SL_STATUS_OK) {
    vuno_string_printf(app->msg, "\033[31mFailed to start set Antenna: 0x%lx\033[0m", (unsigned long)status);
    notify(app);
    wifi_rf_test_app_stop(app);
    return nullptr;
  }
  vuno_string_set_str(app->msg, "start_app: 1");
  notify(app);
  return app;
}

void wifi_rf_test_app_stop(WifiRfTestApp *app) {
  VUNO_LOG_I(WIFI_RF_TEST_TAG, "Stopping");
  app->exit = true;
  vuno_delay_ms(kStopPauseMs);
  wifi_rf_test_stats_thread_end(app);
  switch (app->state) {
    case WifiTestStateReceive:
      (void)sl_wifi_stop_statistic_report(SL_WIFI_CLIENT_INTERFACE);
      (void)sl_si91x_transmit_test_stop();
      break;
    case WifiTestStateTransmit:
      (void)sl_si91x_transmit_test_stop();
      break;
    case WifiTestStateIdle:
      break;
  }
  // No statistics event reaches the app once the claim is released.
  wifi_callbacks_release(app->stats_claim);
  const bool started_nwp = app->started_nwp;
  vuno_mutex_free(app->msg_mutex);
  vuno_string_free(app->msg);
  memmgr_free(app);
  if (started_nwp) (void)sl_net_deinit(SL_NET_WIFI_CLIENT_INTERFACE);
}

extern "C" void wifi_rf_test_command(PipeSide *pipe, VunoString *, void *) {
  CliRegistry *registry = cli_registry_alloc();
  CliShell *shell = cli_shell_alloc(wifi_rf_test_motd, nullptr, pipe, registry, nullptr);
  cli_shell_set_prompt(shell, "wifi_rf_test");
  cli_shell_start(shell);
  WifiRfTestApp *app = wifi_rf_test_app_start(shell);
  if (app != nullptr) {
    for (const Command &command : kCommands) {
      cli_registry_add_command(registry, command.name, CliCommandFlagDefault, command.callback, app);
    }
  }
  cli_shell_join(shell);
  if (app != nullptr) wifi_rf_test_app_stop(app);
  cli_shell_free(shell);
  cli_registry_free(registry);
}
