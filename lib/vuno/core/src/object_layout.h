// The layout every kernel-object wrapper of the runtime shares (not public):
// one zero-filled heap block with the kernel's static control block first,
// so that the kernel handle is the object's own address, and the event-loop
// link right after it.
#pragma once

#include "vuno/event_loop_link.h"

// The kernel's interrupt variants report through a woken flag whether a
// higher-priority task became ready; the switch is requested for the
// interrupt's exit.
#define VUNO_YIELD_FROM_ISR(woken) portYIELD_FROM_ISR(woken)
