#include "print/print_glue.h"

#include <string.h>

#include "format.h"
#include "vuno/check.h"
#include "vuno/status.h"
#include "vuno/thread.h"

namespace {

void stdout_sink(char character, void*) { _putchar(character); }

struct BufferSink {
  char* buffer;
  size_t size;
  size_t used;
};

// Keeps the first size - 1 characters and counts the rest.
void buffer_sink(char character, void* context) {
  auto* sink = static_cast<BufferSink*>(context);
  if (sink->used + 1 < sink->size) sink->buffer[sink->used] = character;
  ++sink->used;
}

int write_byte(int c) {
  const char byte = static_cast<char>(static_cast<unsigned char>(c));
  return static_cast<int>(vuno_thread_stdout_write(&byte, 1));
}

}  // namespace

extern "C" {

void _putchar(char character) { vuno_thread_stdout_write(&character, 1); }

int __wrap_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = print::vformat(stdout_sink, nullptr, format, args);
  va_end(args);
  return count;
}

int __wrap_vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
  BufferSink sink{buffer, size, 0};
  const int count = print::vformat(buffer_sink, &sink, format, args);
  if (size > 0) buffer[sink.used < size ? sink.used : size - 1] = '\0';
  return count;
}

int __wrap_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = __wrap_vsnprintf(buffer, size, format, args);
  va_end(args);
  return count;
}

int __wrap_puts(const char* text) {
  const size_t written = vuno_thread_stdout_write(text, strlen(text));
  return static_cast<int>(written + vuno_thread_stdout_write("\n", 1));
}

int __wrap_putchar(int c) { return write_byte(c); }

int __wrap_putc(int c, FILE*) { return write_byte(c); }

int __wrap_fflush(FILE* stream) {
  if (stream == stdout) vuno_thread_stdout_flush();
  return 0;
}

int __wrap_fgetc(FILE* stream) {
  if (stream != stdin) return -1;
  char byte = 0;
  if (vuno_thread_stdin_read(&byte, 1, VunoWaitForever) != 1) return -1;
  return static_cast<unsigned char>(byte);
}

int __wrap_getc(FILE* stream) { return __wrap_fgetc(stream); }

int __wrap_getchar(void) { return __wrap_fgetc(stdin); }

void __wrap___assert_func(const char*, int, const char*, const char* expression) {
  __vuno_crash_implementation(expression);
}

void __wrap___assert_fail(const char* expression, const char*, unsigned int, const char*) {
  __vuno_crash_implementation(expression);
}

}  // extern "C"
