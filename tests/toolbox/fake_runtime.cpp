#include "fake_runtime.h"

#include "vuno/check.h"
#include "vuno/hal_calls.h"
#include "vuno/string.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace fake {
uint32_t cycle_count = 0;
uint32_t cycles_per_us = 180;
uint32_t cycle_step = 0;

void reset_cycle_counter() {
  cycle_count = 0;
  cycles_per_us = 180;
  cycle_step = 0;
}
}  // namespace fake

extern "C" {

void __vuno_crash_implementation(const char* message) {
  const char* text = message == VUNO_CRASH_MESSAGE_FATAL    ? "Fatal Error"
                     : message == VUNO_CRASH_MESSAGE_ASSERT ? "vuno_assert failed"
                     : message == VUNO_CRASH_MESSAGE_CHECK  ? "vuno_check failed"
                                                            : message;
  fprintf(stderr, "[CRASH] %s\n", text);
  abort();
}

const char* vuno_string_get_cstr(const VunoString* string) { return string->text.c_str(); }
size_t vuno_string_size(const VunoString* string) { return string->text.size(); }
void vuno_string_set_str(VunoString* string, const char* text) { string->text = text; }
void vuno_string_cat_str(VunoString* string, const char* text) { string->text += text; }
void vuno_string_push_back(VunoString* string, char c) { string->text.push_back(c); }

int vuno_string_vprintf(VunoString* string, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int needed = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  string->text.assign(static_cast<size_t>(needed), '\0');
  vsnprintf(string->text.data(), string->text.size() + 1, format, args);
  return needed;
}

uint32_t vuno_hal_cpu_get_cycle_count(void) {
  const uint32_t now = fake::cycle_count;
  fake::cycle_count += fake::cycle_step;
  return now;
}

uint32_t vuno_hal_cpu_get_cycles_per_us(void) { return fake::cycles_per_us; }

}  // extern "C"
