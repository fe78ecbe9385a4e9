// The print glue: stand-ins for the C library's character output, input
// and assertion entry points, so that every print of firmware code lands on
// the calling thread's stdout, every character read comes from its stdin,
// and a failed library assertion becomes a crash.
//
// The stand-ins are bound at link time: each `__wrap_NAME` replaces the
// library's NAME for the firmware objects linked through
// fw_link_firmware_with_print_glue (lib/print/print_glue.cmake), and only
// for those. Formatting is done by the glue's own printf engine, never the
// C library's, so a print allocates nothing and behaves the same on the
// chip and in the simulation.
//
// Output and input calls act on the calling thread's streams: thread-safe,
// not interrupt-safe (a thread's stdout and stdin belong to that thread).
// The snprintf pair touches only the caller's buffer: thread-safe and
// interrupt-safe.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// The engine's character sink: writes one byte to the calling thread's
// stdout.
void _putchar(char character);

// printf: each character through `_putchar`; returns the count.
int __wrap_printf(const char* format, ...);

// Format into `buffer` (at most `size` bytes, NUL included; `buffer` may be
// null when `size` is 0); return the length the full text would have.
int __wrap_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
int __wrap_snprintf(char* buffer, size_t size, const char* format, ...);

// Writes `text`, then "\n"; returns the sum of the two writes' results.
int __wrap_puts(const char* text);

// Write the low byte of `c` (putc ignores the stream); return the write's
// result, 1.
int __wrap_putchar(int c);
int __wrap_putc(int c, FILE* stream);

// For the C library's stdout, sends the thread's pending line; other
// streams are ignored. Returns 0.
int __wrap_fflush(FILE* stream);

// For the C library's stdin, reads one byte waiting forever and returns it
// as an unsigned char (0xFF stays 255, not end of file); -1 when the read
// gives nothing, or for any other stream. `getc` is the same call (glibc's
// getchar expands to it).
int __wrap_fgetc(FILE* stream);
int __wrap_getc(FILE* stream);
int __wrap_getchar(void);

// Failed library assertions (newlib's and glibc's entry points): crash with
// the expression's text as the message. Never return; interrupt-safe.
void __wrap___assert_func(const char* file, int line, const char* function,
                          const char* expression) __attribute__((noreturn));
void __wrap___assert_fail(const char* expression, const char* file, unsigned int line,
                          const char* function) __attribute__((noreturn));

#ifdef __cplusplus
}
#endif
