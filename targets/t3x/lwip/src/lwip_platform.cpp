// lwIP's diagnostics and assertions.
#include <stdarg.h>

#include "arch/cc.h"
#include "vuno/check.h"
#include "vuno/log.h"

extern "C" {

void lwip_port_diag(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vuno_log_print_vformat(VunoLogLevelDebug, "Lwip", format, args);
  va_end(args);
}

// lwIP's failed assertions stop the system through the crash report, with
// lwIP's message as the crash message.
void lwip_port_assert(const char *message, const char *file, int line) {
  VUNO_LOG_E("Lwip", "Assertion \"%s\" failed at %s:%d", message, file, line);
  vuno_crash(message);
}

}  // extern "C"
