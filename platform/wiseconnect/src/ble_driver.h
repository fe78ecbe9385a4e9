// The BLE family of the driver: admission under the driver's lock, the
// delivery of the controller's events to the callbacks the system
// registered, and the wait of a call whose answer comes later (a
// notification waiting for a buffer).
#pragma once

#include <stdint.h>

#include "driver_threads.h"
#include "nwp_ble_link.h"

// Runs `call` under the driver's lock once the controller admits it.
// Thread-safe; not interrupt-safe.
template <typename Call>
int32_t ble_driver_call(NwpBleCall which, Call call) {
  driver_lock();
  int32_t status = nwp_ble_admit(which);
  if (status == 0) status = call();
  driver_unlock();
  return status;
}

// The oldest BLE event to its callback; on "si91x_async_rx_event" only
// (one per NwpEventKind::Ble event of the mailbox).
void driver_deliver_ble_event();

// The late answer of a call: begin gives the token the controller is to
// answer with; wait waits up to `timeout_ms` for that answer and returns it
// (SL_STATUS_TIMEOUT when none came); answer hands one in (event thread).
// Thread-safe; not interrupt-safe.
uint32_t ble_driver_wait_begin();
int32_t ble_driver_wait(uint32_t token, uint32_t timeout_ms);
void ble_driver_wait_answer(uint32_t token, int32_t status);
// Frees what the waits use; when the driver's threads stop.
void ble_driver_wait_stop();
