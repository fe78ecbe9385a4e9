// Start-up of the runtime and of the firmware's services and hooks.
#include "firmware_applications/startup.h"

#include "FreeRTOS.h"
#include "task.h"
#include "version/version.h"
#include "vuno/check.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno/record.h"
#include "vuno_hal/memory.h"

namespace {

constexpr const char *kTagTavorin = "Tavorin";
constexpr const char *kTagStartup = "SvcStartup";

bool scheduler_started() { return xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED; }

int32_t hook_body(void *context) {
  static_cast<const TavorinInternalOnStartHook *>(context)->callback();
  return 0;
}

// Hook threads free themselves once "Init" has scrubbed them.
void hook_state_changed(VunoThread *thread, VunoThreadState state, void *) {
  if (state != VunoThreadStateStopped) return;
  vuno_assert(thread != nullptr);
  vuno_thread_free(thread);
}

}  // namespace

extern "C" {

void vuno_init(void) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vuno_check(!scheduler_started());
  vuno_crash_install_kernel_assert_hook();
  vuno_thread_init();
  vuno_log_init();
  vuno_record_init();
}

void vuno_run(void) {
  vuno_check(!vuno_kernel_is_irq_or_masked());
  vuno_check(!scheduler_started());
  vTaskStartScheduler();
}

void tavorin_init_services(void) {
  VUNO_LOG_I(kTagStartup, "Starting %d services", static_cast<int>(TAVORIN_SERVICES_COUNT));
  for (size_t n = 0; n < TAVORIN_SERVICES_COUNT; ++n) {
    const TavorinInternalApplication &row = TAVORIN_SERVICES[n];
    VUNO_LOG_D(kTagStartup, "Starting service %s", row.name);
    VunoThread *thread = vuno_thread_alloc_service(row.name, row.stack_size, row.app, nullptr);
    vuno_thread_set_appid(thread, row.appid);
    vuno_thread_start(thread);
  }

  VUNO_LOG_I(kTagStartup, "Running %d startup hooks", static_cast<int>(TAVORIN_ON_SYSTEM_START_COUNT));
  for (size_t n = 0; n < TAVORIN_ON_SYSTEM_START_COUNT; ++n) {
    const TavorinInternalOnStartHook &row = TAVORIN_ON_SYSTEM_START[n];
    VunoThread *thread =
        vuno_thread_alloc_ex("Hook thread", row.stack_size, hook_body, const_cast<TavorinInternalOnStartHook *>(&row));
    vuno_thread_set_state_callback(thread, hook_state_changed, nullptr);
    vuno_thread_start(thread);
  }
}

void tavorin_init(void) {
  tavorin_print_version("Firmware", version_get());
  VUNO_LOG_I(kTagTavorin, "Boot mode %d", static_cast<int>(vuno_hal_nvm_get_boot_mode()));
  tavorin_init_services();
  VUNO_LOG_I(kTagTavorin, "Startup complete");
}

void vuno_background(void) { vuno_thread_scrub(); }

}  // extern "C"
