// The thread-less default of the BLE driver's late answers (host tests that
// run the driver without the kernel): nothing answers later, so a call that
// would wait times out at once.
#include "ble_driver.h"

uint32_t ble_driver_wait_begin() {
  static uint32_t next = 0;
  return ++next;
}

int32_t ble_driver_wait(uint32_t, uint32_t) { return static_cast<int32_t>(SL_STATUS_TIMEOUT); }

void ble_driver_wait_answer(uint32_t, int32_t) {}

void ble_driver_wait_stop() {}
