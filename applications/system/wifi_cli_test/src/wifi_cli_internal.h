// The command-line test tool's sub-commands.
#pragma once

#include <stdint.h>

#include "sl_wifi.h"

typedef struct {
  uint32_t bitmap;  // one bit per optional argument present
  uint32_t arg[10];
} console_args_t;

sl_status_t wifi_init_command_handler(const console_args_t *arguments);
sl_status_t wifi_deinit_command_handler(const console_args_t *arguments);
sl_status_t wifi_scan_command_handler(const console_args_t *arguments);
sl_status_t show_scan_results(const sl_wifi_scan_result_t *result);
sl_status_t scan_callback_handler(sl_wifi_event_t event, void *result, uint32_t result_length, void *context);

// The longest wait for a scan's outcome.
#define WIFI_CLI_SCAN_TIMEOUT_TICKS 10000u
