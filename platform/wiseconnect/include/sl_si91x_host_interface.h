// The driver's buffers and the system's hook for received data frames.
#pragma once

#include <stdint.h>

#include "sl_status.h"
#include "sl_wifi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The bytes of `buffer` from `offset` on, and their count in *data_length
// (may be null). A received data frame's buffer holds an
// sl_wifi_system_packet_t at offset 0. Thread-safe; interrupt-safe.
void *sl_si91x_host_get_buffer_data(sl_wifi_buffer_t *buffer, uint16_t offset, uint16_t *data_length);

// Called on the driver's command engine "sli_wifi_command_engine" for every
// data frame the network processor received; the buffer is the driver's
// and is reused once the hook returns. The system supplies it; the SDK's
// own (weak) version drops the frame.
sl_status_t sl_si91x_host_process_data_frame(sl_wifi_interface_t interface, sl_wifi_buffer_t *buffer);

#ifdef __cplusplus
}
#endif
