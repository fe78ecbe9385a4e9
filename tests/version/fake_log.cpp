#include "fake_log.h"

#include "vuno/log.h"

#include <stdarg.h>
#include <stdio.h>

namespace fake {
LogLine last_log;
}

extern "C" void vuno_log_print_format(VunoLogLevel level, const char* tag, const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  fake::last_log.level = level;
  fake::last_log.tag = tag;
  fake::last_log.message = message;
  ++fake::last_log.count;
}
