// The BLE driver's late answers through the CMSIS-RTOS2 adapter: the caller
// waits on a semaphore that the event thread releases when the answer with
// its token arrives. An answer for a token no one waits for any more (the
// wait timed out) is dropped.
//
// Linked as objects with the driver's threads (target
// wiseconnect_driver_threads), in place of the thread-less default.
#include "ble_driver.h"
#include "cmsis_os2.h"

namespace {

osSemaphoreId_t answered = nullptr;
uint32_t awaited = 0;  // the token waited for; 0: none
int32_t answer = 0;
uint32_t next_token = 0;

osSemaphoreId_t semaphore() {
  driver_lock();
  if (answered == nullptr) answered = osSemaphoreNew(1, 0, nullptr);
  osSemaphoreId_t s = answered;
  driver_unlock();
  return s;
}

}  // namespace

uint32_t ble_driver_wait_begin() {
  osSemaphoreId_t s = semaphore();
  while (osSemaphoreAcquire(s, 0) == osOK) {
  }
  driver_lock();
  if (++next_token == 0) next_token = 1;
  awaited = next_token;
  const uint32_t token = next_token;
  driver_unlock();
  return token;
}

int32_t ble_driver_wait(uint32_t token, uint32_t timeout_ms) {
  const osStatus_t waited = osSemaphoreAcquire(semaphore(), timeout_ms);
  driver_lock();
  const bool got = waited == osOK && awaited == 0;
  const int32_t status = got ? answer : static_cast<int32_t>(SL_STATUS_TIMEOUT);
  if (awaited == token) awaited = 0;
  driver_unlock();
  return status;
}

void ble_driver_wait_stop() {
  driver_lock();
  osSemaphoreId_t s = answered;
  answered = nullptr;
  awaited = 0;
  driver_unlock();
  if (s != nullptr) (void)osSemaphoreDelete(s);
}

void ble_driver_wait_answer(uint32_t token, int32_t status) {
  driver_lock();
  const bool wanted = awaited != 0 && token == awaited;
  if (wanted) {
    answer = status;
    awaited = 0;
  }
  driver_unlock();
  if (wanted) (void)osSemaphoreRelease(semaphore());
}
