// The driver's threads.
//
// On the chip the driver runs three threads, made with osThreadNew through the
// system's CMSIS-RTOS2 adapter when the network processor starts:
// "si91x_async_rx_event" (1536 bytes, priority 27: events to the system's
// callbacks), "sli_wifi_command_engine" (1636 bytes, priority 26: commands
// and received data frames) and "network_manager" (3072 bytes, priority 11).
// This version runs every command synchronously on the caller's thread and
// makes none yet; these two calls are where they are started and stopped.
#pragma once

#include "sl_status.h"

// Starts the driver's threads; called by sl_wifi_init once the network
// processor runs. Not thread-safe; not interrupt-safe.
sl_status_t driver_threads_start();

// Stops them; called by sl_wifi_deinit before the network processor goes
// off. Not thread-safe; not interrupt-safe.
void driver_threads_stop();
