// The tests run without the chip's random-number generator: a fixed
// sequence instead, so runs repeat.
#include <stdint.h>

extern "C" uint32_t lwip_port_rand(void) {
  static uint32_t state = 0x1234567u;
  state = state * 1664525u + 1013904223u;
  return state;
}
