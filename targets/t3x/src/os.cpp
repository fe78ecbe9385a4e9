// The operating-system hooks.
#include "vuno_hal/os.h"

#include "FreeRTOS.h"
#include "task.h"
#include "vuno/log.h"

extern "C" {

// Forwards the HAL's tick to the FreeRTOS port handler, but drops ticks that come before the
// scheduler starts.
void xPortSysTickHandler(void);

void vuno_hal_os_init(void) { VUNO_LOG_I("VunoHalOs", "Init OK"); }

void vuno_hal_os_tick(void) {
  // A suspended scheduler still gets its ticks, which FreeRTOS counts as pending.
  if (xTaskGetSchedulerState() != taskSCHEDULER_NOT_STARTED) xPortSysTickHandler();
}

}  // extern "C"
