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
// Every abort of the runtime library ends here. (On the simulation target
// the process's abort stays the host's: the simulation's own code shares it.)
void abort(void) { vuno_crash("AbortHandler"); }
#endif

}  // extern "C"
