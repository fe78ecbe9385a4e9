// The hardware random-number generator.
#include "vuno_hal/random.h"

#include <string.h>

#include "mmio.h"
#include "siwx917_regs.h"
#include "vuno/kernel.h"
#include "vuno/log.h"
#include "vuno_hal/bus.h"

extern "C" {

void vuno_hal_random_init(void) {
  VUNO_LOG_D("RNG", "Initializing RNG");
  vuno_hal_bus_enable(VunoHalBusHWRNG_PCLK);
}

void vuno_hal_random_fill_buf(uint8_t *buf, size_t len) {
  // The generator is shared by several threads: one caller's disable must
  // not land while another reads.
  __VunoCriticalInfo critical = __vuno_critical_enter();
  mmio_write32(SIWX917_HWRNG_CTRL_REG, SIWX917_HWRNG_CTRL_TRUE_RNG_EN);
  for (size_t offset = 0; offset < len; offset += 4) {
    const uint32_t word = mmio_read32(SIWX917_HWRNG_RAND_REG);
    const size_t n = len - offset < 4 ? len - offset : 4;
    memcpy(buf + offset, &word, n);
  }
  mmio_write32(SIWX917_HWRNG_CTRL_REG, 0);
  __vuno_critical_exit(critical);
}

}  // extern "C"
