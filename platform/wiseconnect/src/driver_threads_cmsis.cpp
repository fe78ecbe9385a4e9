// The driver's three threads, made through the system's CMSIS-RTOS2 adapter
// as on the chip, and what wakes them: the network processor's interrupt
// line, whose handler only sets their event flags.
//
// - "si91x_async_rx_event" hands every event to its family's callbacks.
// - "sli_wifi_command_engine" hands answers to the commands that wait for
//   them and received frames to the system's hook, answers first, so a
//   join's outcome never waits behind a stream of frames, nor behind an
//   event callback that blocks.
// - "network_manager" waits for work that the system has not asked of it
//   yet; the network manager's hooks run on their callers' threads.
//
// Stop follows the vendor driver: the command engine is told to stop and
// suspends itself by its own id, then the stop routine terminates every
// thread through the adapter wherever it is (suspended or waiting).
//
// This unit replaces the thread-less default in driver_threads.cpp: the
// image links it as objects (target wiseconnect_driver_threads), so its
// definitions come first. The SDK's own host-side tests, which boot the NWP
// from a plain host thread without the kernel, keep the default.
#include "ble_driver.h"
#include "cm4.h"
#include "cmsis_os2.h"
#include "driver_deliver.h"
#include "driver_threads.h"

namespace {

constexpr uint32_t kCommandEngineStop = 1u << 0;
constexpr uint32_t kAsyncRxWork = 1u << 1;
constexpr uint32_t kCommandEngineWork = 1u << 2;
constexpr uint32_t kNetworkManagerWork = 1u << 3;

// Within the kernel's reach for interrupt-safe calls (register value 0x1C).
constexpr uint32_t kNwpIrqPriority = 7;

osEventFlagsId_t driver_events = nullptr;
osThreadId_t async_rx_thread = nullptr;
osThreadId_t command_engine_thread = nullptr;
osThreadId_t network_manager_thread = nullptr;

// The tables' lock and the slot of the one long command.
osMutexId_t table_lock = nullptr;
osMutexId_t command_slot = nullptr;
osSemaphoreId_t command_answered = nullptr;
uint32_t command_token = 0;    // of the command in the slot; 0: none
sl_status_t command_answer = SL_STATUS_OK;

void answer(const NwpAnswer &received) {
  driver_lock();
  const bool awaited = command_token != 0 && received.token == command_token;
  if (awaited) {
    command_answer = received.status;
    command_token = 0;
  }
  driver_unlock();
  if (awaited) (void)osSemaphoreRelease(command_answered);
}

void async_rx_event_body(void *) {
  for (;;) {
    (void)osEventFlagsWait(driver_events, kAsyncRxWork, osFlagsWaitAny, osWaitForever);
    NwpEvent event;
    while (nwp_take_event(&event)) driver_deliver_event(event);
  }
}

void command_engine_body(void *) {
  for (;;) {
    const uint32_t flags =
        osEventFlagsWait(driver_events, kCommandEngineWork | kCommandEngineStop, osFlagsWaitAny, osWaitForever);
    if ((flags & osFlagsError) == 0 && (flags & kCommandEngineStop) != 0) {
      (void)osThreadSuspend(osThreadGetId());
    }
    for (;;) {
      NwpAnswer received;
      while (nwp_take_answer(&received)) answer(received);
      if (!driver_deliver_one_frame()) break;
    }
  }
}

void network_manager_body(void *) {
  for (;;) (void)osEventFlagsWait(driver_events, kNetworkManagerWork, osFlagsWaitAny, osWaitForever);
}

osThreadId_t start_thread(osThreadFunc_t body, const char *name, uint32_t stack_size, osPriority_t priority) {
  osThreadAttr_t attr = {};
  attr.name = name;
  attr.stack_size = stack_size;
  attr.priority = priority;
  return osThreadNew(body, nullptr, &attr);
}

}  // namespace

// The network processor's interrupt: wakes the thread whose work waits.
extern "C" void IRQ074_Handler(void) {
  if (driver_events == nullptr) return;
  uint32_t work = 0;
  if (nwp_answers_or_frames_waiting()) work |= kCommandEngineWork;
  if (nwp_events_waiting()) work |= kAsyncRxWork;
  if (work != 0) (void)osEventFlagsSet(driver_events, work);
}
static_assert(kNwpIrqLine == 74, "IRQ074_Handler serves the network processor's line");

sl_status_t driver_threads_start() {
  const osMutexAttr_t recursive = {nullptr, osMutexRecursive, nullptr, 0};
  table_lock = osMutexNew(&recursive);
  command_slot = osMutexNew(nullptr);
  command_answered = osSemaphoreNew(1, 0, nullptr);
  driver_events = osEventFlagsNew(nullptr);
  async_rx_thread = start_thread(async_rx_event_body, "si91x_async_rx_event", 1536, osPriorityRealtime1);
  command_engine_thread = start_thread(command_engine_body, "sli_wifi_command_engine", 1636, osPriorityRealtime);
  network_manager_thread = start_thread(network_manager_body, "network_manager", 3072, osPriorityNormal);
  cm4_nvic_set_priority(kNwpIrqLine, kNwpIrqPriority);
  cm4_nvic_clear_pending(kNwpIrqLine);
  cm4_nvic_enable(kNwpIrqLine);
  return SL_STATUS_OK;
}

void driver_threads_stop() {
  if (driver_events == nullptr) return;
  cm4_nvic_disable(kNwpIrqLine);
  (void)osEventFlagsSet(driver_events, kCommandEngineStop);
  (void)osThreadTerminate(command_engine_thread);
  (void)osThreadTerminate(async_rx_thread);
  (void)osThreadTerminate(network_manager_thread);
  (void)osEventFlagsDelete(driver_events);
  (void)osSemaphoreDelete(command_answered);
  (void)osMutexDelete(command_slot);
  ble_driver_wait_stop();
  (void)osMutexDelete(table_lock);
  driver_events = nullptr;
  async_rx_thread = command_engine_thread = network_manager_thread = nullptr;
  command_answered = nullptr;
  command_slot = table_lock = nullptr;
}

void driver_lock() {
  if (table_lock != nullptr) (void)osMutexAcquire(table_lock, osWaitForever);
}

void driver_unlock() {
  if (table_lock != nullptr) (void)osMutexRelease(table_lock);
}

uint32_t driver_command_begin() {
  static uint32_t next_token = 0;
  if (command_slot != nullptr) (void)osMutexAcquire(command_slot, osWaitForever);
  // An answer released after an earlier wait gave up must not count now.
  while (command_answered != nullptr && osSemaphoreAcquire(command_answered, 0) == osOK) {
  }
  driver_lock();
  if (++next_token == 0) next_token = 1;
  command_token = next_token;
  driver_unlock();
  return next_token;
}

sl_status_t driver_command_wait(uint32_t token, uint32_t timeout_ms) {
  if (command_answered == nullptr) return SL_STATUS_TIMEOUT;
  const osStatus_t waited = osSemaphoreAcquire(command_answered, timeout_ms);
  driver_lock();
  const bool answered = waited == osOK || command_token != token;
  const sl_status_t status = answered ? command_answer : SL_STATUS_TIMEOUT;
  command_token = 0;
  driver_unlock();
  return status;
}

void driver_command_end() {
  if (command_slot != nullptr) (void)osMutexRelease(command_slot);
}
