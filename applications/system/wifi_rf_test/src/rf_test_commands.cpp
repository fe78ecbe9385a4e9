// The nested shell's seven sub-commands and their guards.
#include <stdio.h>
#include <string.h>

#include "cli/args.h"
#include "rf_test_internal.h"
#include "toolbox/strint.h"
#include "vuno/kernel.h"

namespace {

constexpr uint32_t kContinuousPauseMs = 200;

const WifiRfTestOption wifi_rf_test_mode_options[] = {
    {"burst", 0}, {"continuous", 1}, {"cw", 2}, {"cw_low", 3}, {"cw_high", 4}, {nullptr, 0},
};

const WifiRfTestOption wifi_rf_test_rate_options[] = {
    {"1", 0},         {"2", 2},           {"5.5", 4},       {"11", 6},        {"6", 139},   {"9", 143},
    {"12", 138},      {"18", 142},        {"24", 137},      {"36", 141},      {"48", 136},  {"54", 140},
    {"MCS0", 256},    {"MCS1", 257},      {"MCS2", 258},    {"MCS3", 259},    {"MCS4", 260}, {"MCS5", 261},
    {"MCS6", 262},    {"MCS7", 263},      {"MCS7_SG", 775}, {"802.11b_1", 0}, {"802.11b_5.5", 4},
    {"802.11g", 139}, {"802.11n", 256},   {nullptr, 0},
};

WifiRfTestApp *app_of(void *context) { return static_cast<WifiRfTestApp *>(context); }

bool state_is(WifiRfTestApp *app, WifiTestState expected) {
  if (app->state == expected) return true;
  printf("\033[31minvalid state %d; expected to be in state %d\r\n\033[0m", app->state, expected);
  return false;
}

bool numeric_guard(WifiRfTestApp *app, VunoString *args, WifiTestState expected, uint8_t minimum, uint8_t maximum,
                   uint8_t *value) {
  if (!state_is(app, expected)) return false;
  int32_t number;
  if (!args_read_int_and_trim(args, &number)) {
    printf("\033[31mexpected numeric argument\r\n\033[0m");
    return false;
  }
  if (number < minimum || number > maximum) {
    printf("\033[31margument out of bounds; expected >= %d, <= %d\r\n\033[0m", minimum, maximum);
    return false;
  }
  *value = static_cast<uint8_t>(number);
  return true;
}

bool name_guard(WifiRfTestApp *app, VunoString *args, WifiTestState expected, const WifiRfTestOption *options,
                uint16_t *value) {
  if (!state_is(app, expected)) return false;
  VunoString *word = vuno_string_alloc();
  bool found = false;
  if (!args_read_string_and_trim(args, word)) {
    printf("\033[31mexpected string argument\r\n\033[0m");
  } else {
    for (const WifiRfTestOption *option = options; option->str_val != nullptr && !found; option++) {
      if (strcmp(vuno_string_get_cstr(word), option->str_val) == 0) {
        *value = option->int_val;
        found = true;
      }
    }
    if (!found) printf("\033[31munrecognized variant\r\n\033[0m");
  }
  vuno_string_free(word);
  if (found) return true;
  puts("available variants:\r");
  for (const WifiRfTestOption *option = options; option->str_val != nullptr; option++) printf("  %s", option->str_val);
  puts("\r");
  return false;
}

}  // namespace

void wifi_rf_test_command_set_channel(PipeSide *, VunoString *args, void *context) {
  WifiRfTestApp *app = app_of(context);
  uint8_t channel;
  if (!numeric_guard(app, args, WifiTestStateIdle, 1, 14, &channel)) return;
  app->tx_test_info.channel = channel;
  // Channel 14 is 2484 MHz, off the 5 MHz grid of the others.
  const size_t mhz = channel == 14 ? 2484u : 2407u + 5u * channel;
  printf("Channel set: %zu MHz\r\n", mhz);
}

void wifi_rf_test_command_set_power(PipeSide *, VunoString *args, void *context) {
  WifiRfTestApp *app = app_of(context);
  uint8_t power;
  if (!numeric_guard(app, args, WifiTestStateIdle, 2, 127, &power)) return;
  if (power > 18 && power != 127) {
    printf("\033[31margument out of bounds; expected >= 2, <= 18, or 127\r\n\033[0m");
    return;
  }
  app->tx_test_info.power = power;
  printf("Power set to %d\r\n", power);
}

void wifi_rf_test_command_set_mode(PipeSide *, VunoString *args, void *context) {
  WifiRfTestApp *app = app_of(context);
  uint16_t mode;
  if (!name_guard(app, args, WifiTestStateIdle, wifi_rf_test_mode_options, &mode)) return;
  app->tx_test_info.mode = mode;
  puts("Mode set\r");
}

void wifi_rf_test_command_set_rate(PipeSide *, VunoString *args, void *context) {
  WifiRfTestApp *app = app_of(context);
  uint16_t rate;
  if (!name_guard(app, args, WifiTestStateIdle, wifi_rf_test_rate_options, &rate)) return;
  app->tx_test_info.rate = rate;
  puts("Rate set\r");
}

void wifi_rf_test_command_tx_start(PipeSide *, VunoString *, void *context) {
  WifiRfTestApp *app = app_of(context);
  if (app->state == WifiTestStateReceive) {
    (void)sl_wifi_stop_statistic_report(SL_WIFI_CLIENT_INTERFACE);
    // The run's statistics thread ends with it; it would otherwise wait
    // for reports that no longer come.
    wifi_rf_test_stats_thread_end(app);
    app->state = WifiTestStateIdle;
  }
  app->state = WifiTestStateTransmit;
  sl_status_t status;
  if (app->tx_test_info.mode != 0) {
    const uint16_t mode = app->tx_test_info.mode;
    app->tx_test_info.mode = 1;
    status = sl_si91x_transmit_test_start(&app->tx_test_info);
    if (status != SL_STATUS_OK) {
      printf("\033[31mTransmit test start failed 0x%lX\r\n\033[0m", (unsigned long)status);
      app->tx_test_info.mode = mode;
      return;
    }
    vuno_delay_ms(kContinuousPauseMs);
    status = sl_si91x_transmit_test_stop();
    app->tx_test_info.mode = mode;
    if (status != SL_STATUS_OK) {
      printf("\033[31mTransmit failed to stop %lx\r\n\033[0m", (unsigned long)status);
      return;
    }
  }
  status = sl_si91x_transmit_test_start(&app->tx_test_info);
  if (status != SL_STATUS_OK) {
    printf("\033[31mTransmit test start failed 0x%lX\r\n\033[0m", (unsigned long)status);
  } else {
    puts("Transmit test start Success\r");
  }
}

void wifi_rf_test_command_tx_stop(PipeSide *, VunoString *, void *context) {
  WifiRfTestApp *app = app_of(context);
  if (app->state != WifiTestStateTransmit) {
    puts("Transmit test not started\r");
    return;
  }
  const sl_status_t status = sl_si91x_transmit_test_stop();
  if (status == SL_STATUS_OK) {
    puts("Transmit test stop Success\r");
  } else {
    printf("\033[31mTransmit test stop failed 0x%lX\r\n\033[0m", (unsigned long)status);
  }
  app->state = WifiTestStateIdle;
}

void wifi_rf_test_command_rx(PipeSide *, VunoString *args, void *context) {
  static const char kNote[] =
      "NOTE: Receive stats testing should be done in a controlled environment (RF shield box or chamber).";
  WifiRfTestApp *app = app_of(context);
  if (app->state == WifiTestStateTransmit) {
    (void)sl_si91x_transmit_test_stop();
    puts("Transmit test stop Success\r");
    app->state = WifiTestStateIdle;
  }
  if (app->state == WifiTestStateReceive) {
    puts("Receive test already enabled\r");
    return;
  }
  app->state = WifiTestStateReceive;
  app->max_receive_stats_count = 10;
  if (vuno_string_size(args) != 0) {
    uint16_t count;
    if (strint_to_uint16(vuno_string_get_cstr(args), nullptr, &count, 10) != StrintParseNoError) {
      printf("\033[31minvalid argument\r\n\033[0m");
      printf("%s", kNote);
      return;
    }
    app->max_receive_stats_count = count;
  }
  sl_wifi_channel_t channel = {app->tx_test_info.channel, 0, 0};
  const sl_status_t status = sl_wifi_start_statistic_report(SL_WIFI_CLIENT_INTERFACE, channel);
  if (status == SL_STATUS_IN_PROGRESS) {
    app->callback_status = SL_STATUS_IN_PROGRESS;
    puts("Receive Statistics...\r");
    wifi_rf_test_stats_thread_start(app);
  }
  printf("%s", kNote);
}
