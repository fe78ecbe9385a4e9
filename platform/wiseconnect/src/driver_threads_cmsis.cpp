// The driver's three threads, made through the system's CMSIS-RTOS2 adapter
// as on the chip. Commands still run on the caller's thread; the threads
// wait for the work that the driver hands them (events, queued commands and
// received frames, network-manager requests).
//
// Stop follows the vendor driver: the command engine is told to stop and
// suspends itself by its own id, then the stop routine terminates every
// thread through the adapter wherever it is (suspended or waiting).
//
// This unit replaces the thread-less default in driver_threads.cpp: the
// image links it as objects (target wiseconnect_driver_threads), so its
// definitions come first. The SDK's own host-side tests, which boot the NWP
// from a plain host thread without the kernel, keep the default.
#include "driver_threads.h"

#include "cmsis_os2.h"

namespace {

constexpr uint32_t kCommandEngineStop = 1u << 0;
constexpr uint32_t kAsyncRxWork = 1u << 1;
constexpr uint32_t kCommandEngineWork = 1u << 2;
constexpr uint32_t kNetworkManagerWork = 1u << 3;

osEventFlagsId_t driver_events = nullptr;
osThreadId_t async_rx_thread = nullptr;
osThreadId_t command_engine_thread = nullptr;
osThreadId_t network_manager_thread = nullptr;

void async_rx_event_body(void *) {
  for (;;) (void)osEventFlagsWait(driver_events, kAsyncRxWork, osFlagsWaitAny, osWaitForever);
}

void command_engine_body(void *) {
  for (;;) {
    const uint32_t flags =
        osEventFlagsWait(driver_events, kCommandEngineWork | kCommandEngineStop, osFlagsWaitAny, osWaitForever);
    if ((flags & osFlagsError) == 0 && (flags & kCommandEngineStop) != 0) {
      (void)osThreadSuspend(osThreadGetId());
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

sl_status_t driver_threads_start() {
  driver_events = osEventFlagsNew(nullptr);
  async_rx_thread = start_thread(async_rx_event_body, "si91x_async_rx_event", 1536, osPriorityRealtime1);
  command_engine_thread = start_thread(command_engine_body, "sli_wifi_command_engine", 1636, osPriorityRealtime);
  network_manager_thread = start_thread(network_manager_body, "network_manager", 3072, osPriorityNormal);
  return SL_STATUS_OK;
}

void driver_threads_stop() {
  if (driver_events == nullptr) return;
  (void)osEventFlagsSet(driver_events, kCommandEngineStop);
  (void)osThreadTerminate(command_engine_thread);
  (void)osThreadTerminate(async_rx_thread);
  (void)osThreadTerminate(network_manager_thread);
  (void)osEventFlagsDelete(driver_events);
  driver_events = nullptr;
  async_rx_thread = command_engine_thread = network_manager_thread = nullptr;
}
