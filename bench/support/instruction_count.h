// Instruction counts beside the times: a benchmark marks each measured loop
// with an InstructionCount, and under callgrind (bench/count_instructions)
// the loop's instructions are dumped on their own, labelled with the loop's
// name and its number of operations. Without valgrind (or its header) the
// marks cost nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FW_BENCH_CALLGRIND 1
#endif

namespace bench {

// Drops what the calling host thread has counted so far (a process's
// start-up, which the first mark would otherwise carry when it is taken on
// another thread).
inline void forget_instructions_so_far() {
#if defined(FW_BENCH_CALLGRIND)
  CALLGRIND_ZERO_STATS;
#endif
}

// True when the benchmark runs under valgrind (bench/count_instructions),
// where times mean nothing: a benchmark may skip its timed runs.
inline bool counting_instructions() {
#if defined(FW_BENCH_CALLGRIND)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

class InstructionCount {
 public:
  InstructionCount(const char *name, uint64_t operations) : name_(name), operations_(operations) {
#if defined(FW_BENCH_CALLGRIND)
    CALLGRIND_ZERO_STATS;
#endif
  }
  ~InstructionCount() {
#if defined(FW_BENCH_CALLGRIND)
    char label[128];
    std::snprintf(label, sizeof label, "%s ops=%llu", name_, (unsigned long long)operations_);
    CALLGRIND_DUMP_STATS_AT(label);
#endif
    resume();
  }
  // Leaves out what runs until resume() (set-up inside a measured loop).
  void pause() {
    if (paused_) return;
    paused_ = true;
#if defined(FW_BENCH_CALLGRIND)
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }
  void resume() {
    if (!paused_) return;
    paused_ = false;
#if defined(FW_BENCH_CALLGRIND)
    CALLGRIND_TOGGLE_COLLECT;
#endif
  }
  InstructionCount(const InstructionCount &) = delete;
  InstructionCount &operator=(const InstructionCount &) = delete;

 private:
  const char *name_;
  uint64_t operations_;
  bool paused_ = false;
};

}  // namespace bench
