#include "driver_threads.h"

sl_status_t driver_threads_start() { return SL_STATUS_OK; }

void driver_threads_stop() {}
