// VunoThreadId: the kernel task handle of a thread, equal to the address of
// its VunoThread (the task's control block comes first in the record).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef void *VunoThreadId;

#ifdef __cplusplus
}
#endif
