// Core-runtime calls the version record relies on, declared here so that it
// links against the runtime's log in the image and a fake in its tests.
#pragma once

extern "C" {

// One log line at `level` (a VunoLogLevel) under `tag`.
void vuno_log_print_format(int level, const char* tag, const char* format, ...);

}  // extern "C"

namespace version {

inline constexpr int kLogLevelInfo = 4;

}  // namespace version
