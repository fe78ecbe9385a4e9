// Random numbers for the test process: a fixed sequence in place of the
// chip's generator, so that runs repeat.
#include <stddef.h>
#include <stdint.h>

extern "C" uint32_t lwip_port_rand(void) {
  static uint32_t state = 0x2545F491u;
  state = state * 1664525u + 1013904223u;
  return state;
}

// Seeds mbedTLS's DRBG where the TRNG does on the device.
extern "C" int mbedtls_hardware_poll(void *, unsigned char *output, size_t len, size_t *olen) {
  for (size_t i = 0; i < len; ++i) output[i] = static_cast<unsigned char>(lwip_port_rand() >> 24);
  *olen = len;
  return 0;
}
