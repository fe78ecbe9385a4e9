#include "firmware_calls.h"

#include <string.h>

// The assertion under test must stay compiled in whatever the build type.
#undef NDEBUG
#include <assert.h>
#include <stdlib.h>

extern "C" {

// The C library's low-level write as newlib declares it; firmware must not
// reach it, and the image binds it to the SDK hook.
long _write_r(void* reent, int fd, const void* buffer, size_t length);

int fw_printf_number(int value) { return printf("value=%d\n", value); }
int fw_puts(const char* text) { return puts(text); }
int fw_putchar(int c) { return putchar(c); }
int fw_putc_stderr(int c) { return putc(c, stderr); }
int fw_fflush(FILE* stream) { return fflush(stream); }
int fw_fgetc(FILE* stream) { return fgetc(stream); }
int fw_getc_stdin(void) { return getc(stdin); }
int fw_getchar(void) { return getchar(); }
int fw_snprintf_null_pointer(char* buffer, size_t size) {
  return snprintf(buffer, size, "%p", static_cast<void*>(nullptr));
}
void fw_assert_positive(int value) { assert(value > 0); }
void fw_abort(void) { abort(); }
long fw_write_r(const char* text) { return _write_r(nullptr, 1, text, strlen(text)); }

}
