// Scheduler queries the runtime's own modules share (not public).
#pragma once

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

// False until the scheduler has been started.
bool vuno_scheduler_started(void);
// The running task's handle (null before any task exists).
void *vuno_kernel_current_task(void);

#ifdef __cplusplus
}
#endif
