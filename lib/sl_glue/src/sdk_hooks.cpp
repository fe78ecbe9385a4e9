// Hooks the vendor SDK and its C library expect from the system.
#include <stddef.h>

#include "cmsis_os2.h"
#include "vuno/check.h"

extern "C" {

void assertEFM(const char *file, int line) {
  (void)file;
  (void)line;
  vuno_crash("AssertEFM");
}

// The C library's low-level write, wrapped at link time (--wrap=_write_r):
// nothing in the system writes through it, so a call is a bug. Thread-safe
// and interrupt-safe (it only crashes).
long __wrap__write_r(void *reent, int fd, const void *buffer, size_t length) {
  (void)reent;
  (void)fd;
  (void)buffer;
  (void)length;
  vuno_crash("write_r()");
}

}  // extern "C"
