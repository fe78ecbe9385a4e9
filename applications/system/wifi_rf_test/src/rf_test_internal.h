// The RF test tool's app, shared by its start and stop, its sub-commands
// (one at a time, each in a thread of its own), the statistics callback on
// the SDK's event thread and the statistics thread.
#pragma once

#include <stdint.h>

#include "cli/shell.h"
#include "sl_wifi_rf_test.h"
#include "vuno/mutex.h"
#include "vuno/string.h"
#include "vuno/thread.h"
#include "wifi_callbacks.h"

#define WIFI_RF_TEST_TAG "WifiRfTestApp"

typedef enum : uint8_t {
  WifiTestStateIdle = 0,
  WifiTestStateReceive = 1,
  WifiTestStateTransmit = 2,
} WifiTestState;

typedef struct {
  VunoString *msg;  // the next notification's text
  CliShell *shell;
  volatile WifiTestState state;
  float pass_avg;
  float fail_avg;
  volatile uint8_t stats_count;
  volatile bool exit;
  volatile sl_status_t callback_status;
  uint16_t total_crc_pass;
  uint16_t total_crc_fail;
  uint16_t max_receive_stats_count;
  sl_si91x_request_tx_test_info_t tx_test_info;
  volatile bool msg_send;
  VunoThread *volatile thread;  // the statistics thread while it lives
  // Guards msg between the statistics callback and the statistics thread.
  VunoMutex *msg_mutex;
  // The statistics group of the callback dispatcher, claimed for the app's
  // life; whether the tool started the processor (and so stops it).
  WifiCallbackClaim *stats_claim;
  bool started_nwp;
} WifiRfTestApp;

typedef struct {
  const char *str_val;
  uint16_t int_val;
} WifiRfTestOption;

WifiRfTestApp *wifi_rf_test_app_start(CliShell *shell);
void wifi_rf_test_app_stop(WifiRfTestApp *app);

// The statistics callback (event thread) and the statistics thread's start
// and its end as a receive run's owner waits for it.
sl_status_t wifi_rf_test_stats_receive_handler(sl_wifi_event_t event, void *response, uint32_t length,
                                               void *context);
void wifi_rf_test_stats_thread_start(WifiRfTestApp *app);
// Tells a running statistics thread to end and waits until it has.
void wifi_rf_test_stats_thread_end(WifiRfTestApp *app);

void wifi_rf_test_command_rx(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_tx_start(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_tx_stop(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_set_power(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_set_channel(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_set_mode(PipeSide *pipe, VunoString *args, void *context);
void wifi_rf_test_command_set_rate(PipeSide *pipe, VunoString *args, void *context);
