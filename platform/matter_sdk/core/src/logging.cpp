// Module names and the one entry into the port's log hook.
#include "matter/core/logging.h"

#include <stdio.h>

namespace chip {
namespace Logging {
namespace {

constexpr const char *kModuleNames[kLogModule_Max] = {
    "-", "IN", "BLE", "CR", "SPT", "DL", "SPL", "SVR", "ZCL", "DIS", "SC", "DMG", "CTL", "TST",
};

}  // namespace

const char *GetModuleName(LogModule module) { return module < kLogModule_Max ? kModuleNames[module] : "-"; }

void LogV(uint8_t module, uint8_t category, const char *msg, va_list args) {
  Platform::LogV(GetModuleName(static_cast<LogModule>(module)), category, msg, args);
}

void Log(uint8_t module, uint8_t category, const char *msg, ...) {
  va_list args;
  va_start(args, msg);
  LogV(module, category, msg, args);
  va_end(args);
}

void LogByteSpan(uint8_t module, uint8_t category, const uint8_t *data, size_t size) {
  constexpr size_t kPerLine = 32;
  char line[kPerLine * 2 + 1];
  for (size_t offset = 0; offset < size; offset += kPerLine) {
    size_t length = 0;
    for (size_t i = offset; i < size && i < offset + kPerLine; ++i) {
      snprintf(line + length, sizeof(line) - length, "%02x", data[i]);
      length += 2;
    }
    line[length] = '\0';
    Log(module, category, "%s", line);
  }
}

}  // namespace Logging
}  // namespace chip
