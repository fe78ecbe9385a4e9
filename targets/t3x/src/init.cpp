// The hardware layer's initialisation lists, in their required order.
#include "vuno_hal/init.h"

#include "vuno_hal/bus.h"
#include "vuno_hal/clock.h"
#include "vuno_hal/cortex.h"
#include "vuno_hal/dma.h"
#include "vuno_hal/interrupt.h"
#include "vuno_hal/memory.h"
#include "vuno_hal/os.h"
#include "vuno_hal/pwm.h"
#include "vuno_hal/random.h"
#include "vuno_hal/resources.h"
#include "vuno_hal/serial_control.h"

extern "C" {

// The TLS library's platform set-up; supplied by the crypto layer.
void sl_mbedtls_init(void) __attribute__((weak));

void vuno_hal_init_early(void) {
  vuno_hal_cortex_init_early();
  vuno_hal_clock_init_early();
  vuno_hal_bus_init_early();
  vuno_hal_dma_init_early();
  vuno_hal_resources_init_early();
  vuno_hal_os_init();
}

void vuno_hal_init(void) {
  vuno_hal_memory_init();
  vuno_hal_clock_init();
  vuno_hal_random_init();
  vuno_hal_serial_control_init();
  vuno_hal_interrupt_init();
  vuno_hal_resources_init();
  vuno_hal_pwm_init();
  if (sl_mbedtls_init != nullptr) sl_mbedtls_init();
}

}  // extern "C"
