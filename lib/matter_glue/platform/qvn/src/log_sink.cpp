// The stack's log into the firmware's log: one line per message, tag
// "Matter", the stack's module in brackets after a backspace.
#include "matter/core/logging.h"
#include "vuno/log.h"
#include "vuno/string.h"

namespace chip {
namespace Logging {
namespace Platform {

void LogV(const char *module, uint8_t category, const char *msg, va_list args) {
  VunoLogLevel level;
  switch (category) {
    case kLogCategory_Error:
      level = VunoLogLevelError;
      break;
    case kLogCategory_Detail:
      level = VunoLogLevelDebug;
      break;
    default:
      level = VunoLogLevelInfo;
      break;
  }
  VunoString *line = vuno_string_alloc();
  vuno_string_printf(line, "\b[%s] ", module);
  vuno_string_cat_vprintf(line, msg, args);
  vuno_log_print_format(level, "Matter", "%s", vuno_string_get_cstr(line));
  vuno_string_free(line);
}

}  // namespace Platform
}  // namespace Logging
}  // namespace chip
