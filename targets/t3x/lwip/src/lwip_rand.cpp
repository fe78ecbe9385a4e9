// lwIP's random numbers from the hardware generator. On its own in this file
// so that tests without the chip's generator can supply theirs.
#include "arch/cc.h"
#include "vuno_hal/random.h"

extern "C" uint32_t lwip_port_rand(void) {
  uint32_t value = 0;
  vuno_hal_random_fill_buf(reinterpret_cast<uint8_t *>(&value), sizeof(value));
  return value;
}
