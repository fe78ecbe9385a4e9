// Core-runtime calls the print glue relies on: the calling thread's
// standard streams and the crash routine. Declared here so that the glue
// links against the runtime's definitions in the image and against small
// fakes in its tests.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

// Writes to the calling thread's line-buffered stdout; returns `size`
// (0 when size is 0, which only flushes).
size_t vuno_thread_stdout_write(const char* data, size_t size);
// Sends the calling thread's pending stdout line; returns 0.
int vuno_thread_stdout_flush(void);
// Reads up to `size` bytes from the calling thread's stdin, waiting up to
// `timeout` ticks; returns the bytes read.
size_t vuno_thread_stdin_read(char* buffer, size_t size, uint32_t timeout);

// The crash routine; `message` is the text to report.
[[noreturn]] void __vuno_crash_implementation(const char* message);

}  // extern "C"

namespace print {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

}  // namespace print
