// The driver's threads and what they serve.
//
// On the chip the driver runs three threads, made with osThreadNew through the
// system's CMSIS-RTOS2 adapter when the network processor starts:
// "si91x_async_rx_event" (1536 bytes, priority 27: events to the system's
// callbacks), "sli_wifi_command_engine" (1636 bytes, priority 26: answers to
// commands and received data frames) and "network_manager" (3072 bytes,
// priority 11). driver_threads_cmsis.cpp makes them; the thread-less default
// here (driver_threads.cpp, for host tests without the kernel) runs commands
// on the caller's thread, delivers nothing later and answers no long command.
#pragma once

#include <stdint.h>

#include "sl_status.h"

// Starts the driver's threads; called by sl_wifi_init once the network
// processor runs. Not thread-safe; not interrupt-safe.
sl_status_t driver_threads_start();

// Stops them; called by sl_wifi_deinit before the network processor goes
// off. Not thread-safe; not interrupt-safe.
void driver_threads_stop();

// The driver's lock over its own tables (callbacks, profiles, credentials,
// stored scan records); recursive. Thread-safe; not interrupt-safe.
void driver_lock();
void driver_unlock();

// A command whose answer comes later (a join). begin takes the driver's one
// slot for such commands (a second caller waits) and returns its token;
// wait waits up to `timeout_ms` for the answer to that token and returns
// it, or SL_STATUS_TIMEOUT; end frees the slot. Thread-safe; not
// interrupt-safe.
uint32_t driver_command_begin();
sl_status_t driver_command_wait(uint32_t token, uint32_t timeout_ms);
void driver_command_end();
