// The target's crash hook: this target always halts.
#include "vuno/check.h"

#if defined(VUNO_TARGET_CHIP)
#include <stdlib.h>
#endif

extern "C" {

bool vuno_crash_handler(bool dap_debug) {
  (void)dap_debug;
  return false;
}

#if defined(VUNO_TARGET_CHIP)
// Every abort of the runtime library ends here.
void abort(void) { vuno_crash("AbortHandler"); }
#else
// On the simulation target the process's abort is shared with the virtual
// chip and the world, so the firmware's calls are bound here at link time
// (the image's --wrap=abort) and the host's abort stays the host's.
__attribute__((noreturn)) void __wrap_abort(void) { vuno_crash("AbortHandler"); }
#endif

}  // extern "C"
