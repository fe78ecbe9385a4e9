// The statistics thread "BLEPerTestShowStatus" of a PER run: every 500 ms
// it reads the run's statistics and notifies them, until its owner tells it
// to end (the app's `exit` and a wake-up on its semaphore), which it sees at
// once rather than at the next read. A semaphore rather than a thread flag:
// the thread may have ended by the time its owner wakes it.
#include "ble_per_internal.h"
#include "vuno/check.h"
#include "vuno/semaphore.h"

namespace ble_per {
namespace {

constexpr uint32_t kStatsThreadStack = 2048;
constexpr uint32_t kStatsIntervalMs = 500;

int32_t show_status(void *context) {
  BLEPerTestApp *app = static_cast<BLEPerTestApp *>(context);
  const BLEPerTestState state = app->state;
  VunoString *text = vuno_string_alloc();
  while (!app->exit) {
    if (vuno_semaphore_acquire(app->stats_wake, kStatsIntervalMs) == VunoStatusOk || app->exit) break;
    const int32_t status = rsi_bt_per_stats(RSI_BT_PER_STATS_CMD_ID, &app->per_stats);
    if (status != 0) {
      vuno_string_printf(text, "\033[31mFailed to read BLE PER stats, error code: 0x%08lX\033[0m",
                         static_cast<unsigned long>(status));
    } else if (state == BLEPerTestStateTx) {
      vuno_string_printf(text, "Tx Stats\r\ntx_dones: %d", app->per_stats.tx_dones);
    } else {
      vuno_string_printf(text, "Rx Stats\r\ncrc_fail_cnt: %d\r\ncrc_pass_cnt: %d\r\nrssi: %d",
                         app->per_stats.crc_fail_cnt, app->per_stats.crc_pass_cnt, app->per_stats.rssi);
    }
    (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(text));
  }
  vuno_string_free(text);
  return 0;
}

}  // namespace

void ble_per_test_stats_start(BLEPerTestApp *app) {
  vuno_check(app->thread == nullptr);
  app->exit = false;
  app->stats_wake = vuno_semaphore_alloc(1, 0);
  app->thread = vuno_thread_alloc_ex("BLEPerTestShowStatus", kStatsThreadStack, show_status, app);
  vuno_thread_start(app->thread);
}

void ble_per_test_stats_stop(BLEPerTestApp *app) {
  if (app->thread == nullptr) return;
  app->exit = true;
  (void)vuno_semaphore_release(app->stats_wake);
  (void)vuno_thread_join(app->thread);
  vuno_thread_free(app->thread);
  app->thread = nullptr;
  vuno_semaphore_free(app->stats_wake);
  app->stats_wake = nullptr;
  app->exit = false;
}

}  // namespace ble_per
