// The network service: starts the TCP/IP stack at boot and tells the rest
// of the system through the record "network", names the stack's interfaces
// and offers a per-thread initialiser.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct netif;

// Opaque: the record "network" holds a null pointer, so opening it only
// waits until the stack runs.
typedef struct Network Network;

// The interface kinds that have names.
typedef enum {
  NetworkNetifWifi = 0,
  NetworkNetifUsb = 1,
  NetworkNetifCount = 2,
} NetworkNetif;

// Two-letter lwIP interface names by kind: Wifi "WL", Usb "EX".
extern const char netif_names[NetworkNetifCount][2];

// The start hook: starts lwIP's thread "LwipWorker", waits until it runs,
// then creates the record "network". Once, in its hook thread. Not
// thread-safe (once); NOT interrupt-safe.
void network_on_system_start(void);

// lwIP's start-up callback, on the stack's thread: releases the semaphore
// given as context (null is fatal). Thread-safe; NOT interrupt-safe.
void network_tcpip_init_done_callback(void *context);

// Writes the kind's two name characters into the interface; a null
// interface or a kind past Usb is fatal. Call under the stack's core lock
// (or before the interface is added). Not thread-safe; NOT interrupt-safe.
void network_netif_assign_name(struct netif *netif, NetworkNetif kind);

// Prepares the calling thread for using the stack; nothing is needed.
// Thread-safe and interrupt-safe.
void network_init_current_thread(Network *network);

#ifdef __cplusplus
}
#endif
