// The thread-less default of the driver's threads (see driver_threads.h).
#include "driver_threads.h"

sl_status_t driver_threads_start() { return SL_STATUS_OK; }

void driver_threads_stop() {}

void driver_lock() {}

void driver_unlock() {}

uint32_t driver_command_begin() { return 1; }

sl_status_t driver_command_wait(uint32_t, uint32_t) { return SL_STATUS_TIMEOUT; }

void driver_command_end() {}
