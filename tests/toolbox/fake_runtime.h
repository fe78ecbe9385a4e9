// Stand-ins for the runtime calls the toolbox makes: a crash routine that
// prints its message and aborts (for death tests), a string over
// std::string, and a cycle counter the test sets.
#pragma once

#include <stdint.h>

#include <string>

struct VunoString {
  std::string text;
};

namespace fake {

// The cycle counter's current value and the clock in cycles per
// microsecond; each read of the counter adds `cycle_step` afterwards.
extern uint32_t cycle_count;
extern uint32_t cycles_per_us;
extern uint32_t cycle_step;

void reset_cycle_counter();

}  // namespace fake
