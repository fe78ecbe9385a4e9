// The fate of a test transmitter's frames or packets: sent at k * period
// from virtual time 0, each lost (a failed check at the receiver) with a
// probability, drawn from the bench's seeded generator. Shared by the Wi-Fi
// and BLE test benches (radio_test_bench.h); host-side, not thread-safe
// (under the bench's lock).
#pragma once

#include <cstdint>
#include <random>

namespace world {

struct PacedDraws {
  uint64_t passed = 0;
  uint64_t failed = 0;
};

// Draws `count` units, each failing with probability `loss`, into `draws`.
inline void draw_losses(uint64_t count, double loss, std::mt19937_64 &random, PacedDraws *draws) {
  std::bernoulli_distribution lost(loss);
  for (uint64_t n = 0; n < count; ++n) {
    if (lost(random)) {
      draws->failed++;
    } else {
      draws->passed++;
    }
  }
}

// The units at k * period_ns with from_ns <= k * period_ns < to_ns.
inline uint64_t paced_units(uint64_t period_ns, uint64_t from_ns, uint64_t to_ns) {
  if (to_ns <= from_ns) return 0;
  const uint64_t first = (from_ns + period_ns - 1) / period_ns;
  const uint64_t end = (to_ns + period_ns - 1) / period_ns;
  return end - first;
}

}  // namespace world
