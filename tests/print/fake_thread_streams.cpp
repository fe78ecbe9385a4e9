/*
 * Replaces the thread stream hooks with ones that record into the single global streams object,
 * which tests reset, preload with input and then inspect.
 */
#include "fake_thread_streams.h"

#include "vuno/check.h"
#include "vuno/thread.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

namespace fake {

ThreadStreams streams;

std::string ThreadStreams::output() const {
  std::string all;
  for (const std::string& chunk : writes) all += chunk;
  return all;
}

}  // namespace fake

extern "C" {

size_t vuno_thread_stdout_write(const char* data, size_t size) {
  // As the runtime: a write of nothing only flushes.
  if (data == nullptr || size == 0) {
    ++fake::streams.flushes;
    return 0;
  }
  fake::streams.writes.emplace_back(data, size);
  return size;
}

int vuno_thread_stdout_flush(void) {
  ++fake::streams.flushes;
  return 0;
}

// The timeout is ignored: when the input runs dry the count is short, or 0, at once. The call is
// counted either way.
size_t vuno_thread_stdin_read(char* buffer, size_t size, uint32_t timeout) {
  ++fake::streams.reads;
  size_t n = 0;
  while (n < size && !fake::streams.input.empty()) {
    buffer[n++] = fake::streams.input.front();
    fake::streams.input.erase(0, 1);
  }
  return n;
}

void __vuno_crash_implementation(const char* message) {
  fprintf(stderr, "[CRASH] %s\n", message);
  // Ends the process after the message, which death tests match on stderr.
  abort();
}

}  // extern "C"
