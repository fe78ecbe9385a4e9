// Core-runtime and hardware-layer calls the toolbox relies on.
//
// Declared here rather than taken from the runtime's headers so that the
// toolbox links against any definition of them: the runtime's in the image,
// small fakes in the toolbox tests.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "toolbox/vuno_string_fwd.h"

extern "C" {

// The crash routine; `message` is a text or one of the small codes below.
[[noreturn]] void __vuno_crash_implementation(const char* message);

// Strings.
const char* vuno_string_get_cstr(const VunoString* string);
size_t vuno_string_size(const VunoString* string);
void vuno_string_set_str(VunoString* string, const char* text);
void vuno_string_cat_str(VunoString* string, const char* text);
void vuno_string_push_back(VunoString* string, char c);
int vuno_string_vprintf(VunoString* string, const char* format, va_list args);

// The CPU cycle counter.
uint32_t vuno_hal_cpu_get_cycle_count(void);
uint32_t vuno_hal_cpu_get_cycles_per_us(void);

}  // extern "C"

namespace toolbox {

// Crash message code of a failed fatal check.
inline constexpr uintptr_t kCheckFailedCode = 2;

}  // namespace toolbox

// Stops the system when `condition` is false: a broken precondition.
#define TOOLBOX_CHECK(condition)                                              \
  ((condition) ? (void)0                                                      \
               : __vuno_crash_implementation(                                 \
                     reinterpret_cast<const char*>(toolbox::kCheckFailedCode)))
