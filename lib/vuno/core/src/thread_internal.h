// The scrub queue, for the thread layer's own tests. Not part of the
// runtime's interface.
#pragma once

#include "vuno/message_queue.h"

#ifdef __cplusplus
extern "C" {
#endif

VunoMessageQueue *vuno_thread_debug_scrub_queue(void);

#ifdef __cplusplus
}
#endif
