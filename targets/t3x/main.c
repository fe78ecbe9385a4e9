// Firmware entry: the chip's reset handler calls main.
//
// main brings up the core runtime and the hardware that must exist before
// the scheduler, creates "Init" and starts the kernel. "Init" finishes the
// hardware, runs the firmware's start-up and then reclaims finished threads
// for the rest of the firmware's life.
#include <stddef.h>

#include "firmware_applications/startup.h"
#include "vuno/check.h"
#include "vuno/log.h"
#include "vuno/thread.h"
#include "vuno_hal/init.h"

// The body of "Init"; never returns.
int32_t init_task(void *context) {
  (void)context;
  vuno_hal_init();
  tavorin_init();
  vuno_background();
}

int main(void) {
  vuno_init();
  vuno_log_set_level(VunoLogLevelDebug);
  vuno_hal_init_early();

  VunoThread *init = vuno_thread_alloc_ex("Init", 1024, init_task, NULL);
  vuno_thread_start(init);

  vuno_run();
  vuno_crash("Kernel is Dead");
}
