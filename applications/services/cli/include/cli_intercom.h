// The command line over the host link ("CliIntercomSrv"): the host opens
// one shell on the device through channel 4, sends the user's key strokes
// and receives the terminal's output, and either side ends the connection.
//
// Channel-4 message, one per frame payload: byte 0 holds the type in bits
// 7-6 and the payload length (0 to 63) in bits 5-0, the payload follows.
// The host sends Spawn (0x00), Data (0x80 + n) and Disconnect (0x40); the
// device sends Data and Disconnect. Malformed messages are dropped.
//
// The service publishes itself as the record "cli_intercom".
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  CliIntercomMessageTypeSpawn = 0,       // host to device, no payload
  CliIntercomMessageTypeDisconnect = 1,  // either way, no payload
  CliIntercomMessageTypeData = 2,        // either way, terminal bytes
  CliIntercomMessageTypeMAX = 3,         // not a valid type
} CliIntercomMessageType;

#define CLI_INTERCOM_MESSAGE_TYPE_SHIFT 6u
#define CLI_INTERCOM_MESSAGE_LENGTH_MASK 0x3Fu
#define CLI_INTERCOM_MAX_PAYLOAD 63u

// The service body for the service table; never returns. Thread
// "CliIntercomSrv" only. NOT interrupt-safe.
int32_t cli_intercom_srv(void *context);

#ifdef __cplusplus
}
#endif
