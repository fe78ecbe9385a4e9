// Receive statistics: the callback that turns each report into the next
// notification's text and keeps the sums, and the thread
// "WifiRfTestShowStatus" that notifies them and ends the run after the
// last report.
//
// The callback writes the text under the app's mutex and sets msg_send
// last; the thread copies the text under the same mutex before it
// notifies, so a report arriving meanwhile cannot change a text being
// printed. The thread sleeps a tick between its looks instead of yielding,
// so that lower threads run during a receive run.
#include <stdio.h>

#include "rf_test_internal.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/log.h"

namespace {

constexpr uint32_t kStatsThreadStack = 2048;
constexpr sl_wifi_event_t kStatsEvent = 0x20004;

void reset_run(WifiRfTestApp *app) {
  app->stats_count = 0;
  app->callback_status = SL_STATUS_OK;
  app->total_crc_pass = 0;
  app->total_crc_fail = 0;
  app->pass_avg = 0;
  app->fail_avg = 0;
}

// Notifies the text the callback left, if any.
void notify_pending(WifiRfTestApp *app) {
  if (!app->msg_send) return;
  vuno_mutex_acquire(app->msg_mutex, VunoWaitForever);
  VunoString *text = vuno_string_alloc_set(app->msg);
  app->msg_send = false;
  vuno_mutex_release(app->msg_mutex);
  (void)cli_shell_notification_print(app->shell, vuno_string_get_cstr(text));
  vuno_string_free(text);
}

int32_t show_status(void *context) {
  WifiRfTestApp *app = static_cast<WifiRfTestApp *>(context);
  while (static_cast<int32_t>(app->stats_count) <= static_cast<int32_t>(app->max_receive_stats_count) + 1 &&
         !app->exit) {
    notify_pending(app);
    vuno_delay_tick(1);
    if (app->stats_count == app->max_receive_stats_count + 1 && app->callback_status != SL_STATUS_IN_PROGRESS) {
      notify_pending(app);
      (void)cli_shell_notification_print(app->shell, "Stop Statistics Report");
      (void)sl_wifi_stop_statistic_report(SL_WIFI_CLIENT_INTERFACE);
      app->state = WifiTestStateIdle;
      break;
    }
  }
  reset_run(app);
  return 0;
}

void on_thread_state(VunoThread *thread, VunoThreadState state, void *context) {
  if (state != VunoThreadStateStopped) return;
  WifiRfTestApp *app = static_cast<WifiRfTestApp *>(context);
  vuno_check(thread != nullptr);
  vuno_thread_free(thread);
  VUNO_LOG_I(WIFI_RF_TEST_TAG, "Stop");
  app->thread = nullptr;
}

}  // namespace

sl_status_t wifi_rf_test_stats_receive_handler(sl_wifi_event_t event, void *response, uint32_t length,
                                               void *context) {
  WifiRfTestApp *app = static_cast<WifiRfTestApp *>(context);
  if (event >= 0x80000000u) {
    uint32_t status = SL_STATUS_FAIL;
    if (response != nullptr && length >= sizeof status) status = *static_cast<const uint32_t *>(response);
    app->callback_status = status;
    return SL_STATUS_FAIL;
  }
  if (event != kStatsEvent || response == nullptr || length < sizeof(sl_wifi_async_stats_response_t)) {
    return SL_STATUS_OK;
  }
  if (app->stats_count == 0) {
    // The first report of a run is not shown; it counts as the run's start,
    // so that a run of 0 reports ends here.
    app->stats_count = 1;
    app->callback_status = SL_STATUS_OK;
    return SL_STATUS_OK;
  }
  const sl_wifi_async_stats_response_t *stats = static_cast<const sl_wifi_async_stats_response_t *>(response);
  vuno_mutex_acquire(app->msg_mutex, VunoWaitForever);
  vuno_string_printf(app->msg, "WIFI STATS Recieved packet# %d\r\n", app->stats_count);
  vuno_string_cat_printf(app->msg, "Rx Stats\r\ncrc_fail_cnt: %d\r\ncrc_pass_cnt: %d\r\nrssi: -%d", stats->crc_fail,
                         stats->crc_pass, stats->cal_rssi);
  // A report without frames counts as 0 percent each, never as 0/0.
  const float total = static_cast<float>(stats->crc_pass) + static_cast<float>(stats->crc_fail);
  const float pass = total > 0 ? static_cast<float>(stats->crc_pass) * 100.0f / total : 0.0f;
  const float fail = total > 0 ? static_cast<float>(stats->crc_fail) * 100.0f / total : 0.0f;
  app->pass_avg += pass;
  app->fail_avg += fail;
  app->total_crc_pass = static_cast<uint16_t>(app->total_crc_pass + stats->crc_pass);
  app->total_crc_fail = static_cast<uint16_t>(app->total_crc_fail + stats->crc_fail);
  if (app->stats_count == app->max_receive_stats_count) {
    const double count = app->stats_count;
    vuno_string_cat_printf(app->msg, "\r\nCRC Average pass%% = %.6f,         CRC Average fail%% = %.6f\r\n",
                           static_cast<double>(app->pass_avg) / count, static_cast<double>(app->fail_avg) / count);
    vuno_string_cat_printf(app->msg, "Total : total_crc_pass %d, total_crc_fail %d", app->total_crc_pass,
                           app->total_crc_fail);
    app->pass_avg = 0;
    app->fail_avg = 0;
  }
  app->msg_send = true;
  vuno_mutex_release(app->msg_mutex);
  app->stats_count = static_cast<uint8_t>(app->stats_count + 1);
  app->callback_status = SL_STATUS_OK;
  return SL_STATUS_OK;
}

void wifi_rf_test_stats_thread_start(WifiRfTestApp *app) {
  VunoThread *thread = vuno_thread_alloc_ex("WifiRfTestShowStatus", kStatsThreadStack, show_status, app);
  app->exit = false;
  vuno_thread_set_state_callback(thread, on_thread_state, app);
  app->thread = thread;
  vuno_thread_start(thread);
}

void wifi_rf_test_stats_thread_end(WifiRfTestApp *app) {
  if (app->thread == nullptr) return;
  app->exit = true;
  while (app->thread != nullptr) vuno_delay_tick(1);
  app->exit = false;
}
