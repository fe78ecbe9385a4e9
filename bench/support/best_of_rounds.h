// Host time of a small operation: nanoseconds per call of `operation()`
// over `calls` calls, the best of three rounds, with the instructions of
// the three counted under callgrind (instruction_count.h) under `name`.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "instruction_count.h"

namespace bench {

template <typename Operation>
double best_ns_per_call(const char *name, uint64_t calls, Operation operation) {
  using Clock = std::chrono::steady_clock;
  InstructionCount count(name, 3 * calls);
  double best = 1e30;
  for (int round = 0; round < 3; round++) {
    const auto start = Clock::now();
    for (uint64_t i = 0; i < calls; i++) operation();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (double)calls);
  }
  return best;
}

}  // namespace bench
