// "ble_usart_echo": turns the device into a BLE peripheral named
// "QVN_Usart_Echo" with a UART-style service: what a central writes to the
// receive characteristic is notified back on the transmit characteristic.
// It starts the network processor (or takes the one the services run),
// opens a nested shell with the prompt "ble_usart" and only the shell's own
// commands, and reports every step as a notification of that shell. "exit"
// or Ctrl+D ends it; the processor is stopped again only when the tool
// itself started it, and the BLE events go back to whoever had them before.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/pipe.h"
#include "vuno/string.h"

#ifdef __cplusplus
extern "C" {
#endif

// The command-table row's callback: runs until the nested shell ends. On
// the command's own thread with the pipe as stdio. NOT interrupt-safe.
void ble_usart_echo_command(PipeSide *pipe, VunoString *args, void *context);

// The advertising data (19 bytes): flags and the complete local name.
// Constant; thread-safe and interrupt-safe to read.
extern const uint8_t ble_usart_echo_advertise_data[19];

#ifdef __cplusplus
}
#endif
