// The stack's log: modules with short names and four categories, all going
// to one platform hook, Platform::LogV, which the device's port defines
// (it formats the line and hands it to the firmware's log).
//
//   ChipLogError(DeviceLayer, "Failed to post event %d: %lx", type, err);
//
// Thread-safe as far as the port's hook is; NOT interrupt-safe.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

namespace chip {
namespace Logging {

enum LogModule : uint8_t {
  kLogModule_NotSpecified = 0,
  kLogModule_Inet,
  kLogModule_Ble,
  kLogModule_Crypto,
  kLogModule_Support,
  kLogModule_DeviceLayer,
  kLogModule_SetupPayload,
  kLogModule_AppServer,
  kLogModule_Zcl,
  kLogModule_Discovery,
  kLogModule_SecureChannel,
  kLogModule_DataManagement,
  kLogModule_Controller,
  kLogModule_Test,
  kLogModule_Max
};

enum LogCategory : uint8_t {
  kLogCategory_None = 0,
  kLogCategory_Error = 1,
  kLogCategory_Progress = 2,
  kLogCategory_Detail = 3,
  kLogCategory_Automation = 4,
};

// The short name of a module ("DL" for DeviceLayer); "-" for an unknown one.
const char *GetModuleName(LogModule module);

void Log(uint8_t module, uint8_t category, const char *msg, ...) __attribute__((format(printf, 3, 4)));
void LogV(uint8_t module, uint8_t category, const char *msg, va_list args);
// The bytes as lower-case hex in lines of 32 bytes, at `category`.
void LogByteSpan(uint8_t module, uint8_t category, const uint8_t *data, size_t size);

namespace Platform {
// The port's hook: one formatted message of `module` at `category`.
void LogV(const char *module, uint8_t category, const char *msg, va_list args);
}  // namespace Platform

}  // namespace Logging
}  // namespace chip

#define ChipLogError(MOD, MSG, ...) \
  ::chip::Logging::Log(::chip::Logging::kLogModule_##MOD, ::chip::Logging::kLogCategory_Error, MSG, ##__VA_ARGS__)
#define ChipLogProgress(MOD, MSG, ...) \
  ::chip::Logging::Log(::chip::Logging::kLogModule_##MOD, ::chip::Logging::kLogCategory_Progress, MSG, ##__VA_ARGS__)
#define ChipLogDetail(MOD, MSG, ...) \
  ::chip::Logging::Log(::chip::Logging::kLogModule_##MOD, ::chip::Logging::kLogCategory_Detail, MSG, ##__VA_ARGS__)
#define ChipLogAutomation(MSG, ...)                                                                          \
  ::chip::Logging::Log(::chip::Logging::kLogModule_NotSpecified, ::chip::Logging::kLogCategory_Automation, MSG, \
                       ##__VA_ARGS__)
#define ChipLogByteSpan(MOD, SPAN)                                                                              \
  ::chip::Logging::LogByteSpan(::chip::Logging::kLogModule_##MOD, ::chip::Logging::kLogCategory_Detail, (SPAN).data(), \
                               (SPAN).size())
