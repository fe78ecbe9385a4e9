// One boot of the device per input, for targets whose device cannot be
// booted twice in a process (the firmware's statics, heap and records start
// once) or must start afresh each time: the boot runs in a forked child,
// whose libFuzzer coverage counters are added to this process's through
// shared memory, so that coverage guidance sees what the child ran. A child
// that aborts, reports a sanitizer fault or dies by a signal is a fault of
// the input: this process aborts too, and libFuzzer keeps the input.
//
// Host-side only (fuzz harnesses). Not thread-safe.
#pragma once

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The compiler's coverage counters of the whole binary.
extern "C" uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern "C" uint8_t __stop___sancov_cntrs[] __attribute__((weak));

namespace fuzz_device {

// Runs `boot` in a child process; `boot` returns a byte for the parent, or
// ends the child as a fault. Returns that byte.
template <typename Boot>
uint8_t in_child(Boot boot) {
  const size_t counters = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs);
  static uint8_t *shared = nullptr;  // the counters, then the child's byte
  if (shared == nullptr) {
    void *map = mmap(nullptr, counters + 1, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) abort();
    shared = static_cast<uint8_t *>(map);
  }
  fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) abort();
  if (child == 0) {
    const uint8_t answer = boot();
    if (counters != 0) memcpy(shared, __start___sancov_cntrs, counters);
    shared[counters] = answer;
    fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  // libFuzzer's time-out alarm interrupts the wait.
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) abort();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "fault: the boot of this input ended with status 0x%x\n", status);
    abort();
  }
  for (size_t i = 0; i < counters; ++i) {
    const unsigned sum = __start___sancov_cntrs[i] + shared[i];
    __start___sancov_cntrs[i] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
  }
  return shared[counters];
}

}  // namespace fuzz_device
