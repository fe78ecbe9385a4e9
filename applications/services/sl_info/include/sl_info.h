// The device-information report: once at boot, every device-information
// property (vuno_hal/info.h) goes to the host on channel 9, one frame per
// property, in the list's order, the last one flagged. The hook answers no
// requests; the host gets no other copy.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "intercom.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SL_INFO_FIELD_SIZE 129u  // 128 characters and the terminating NUL

// The channel-9 payload, exactly 259 bytes. Bytes after each field's NUL
// are zero.
typedef struct __attribute__((packed)) {
  char key[SL_INFO_FIELD_SIZE];
  char value[SL_INFO_FIELD_SIZE];
  uint8_t is_last;  // 1 on the last property of the list, else 0
} SlInfoIntercomFrame;

// The start hook: opens channel 9 (waits until the link is up), sends the
// properties (waits until the network processor runs), closes the record.
// Once, in its hook thread. NOT interrupt-safe.
void sl_info_on_system_start(void);

// Sends every property on `channel`, each send completing before the next
// property is read. Thread-safe; NOT interrupt-safe.
void sl_info_send_data(IntercomChannel *channel);

// One property as one frame on the channel given as context (null is
// fatal); key and value are cut to 128 characters. A short send is fatal.
// Thread-safe; NOT interrupt-safe.
void sl_info_property_callback(const char *key, const char *value, bool is_last, void *channel);

#ifdef __cplusplus
}
#endif
