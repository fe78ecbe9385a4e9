// The simulated network processor's inner state, shared by its command
// handlers. Host-side only; not thread-safe (see nwp_sim.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "nwp_link.h"
#include "nwp_sim.h"

struct NwpFault {
  sl_status_t status = SL_STATUS_OK;
  uint32_t after = 0;  // admitted calls that still succeed first
  uint32_t count = 0;  // failures still to give
};

struct NwpCore {
  NwpSimConfig config;
  uint8_t key_encryption_key[32];
  bool running = false;
  uint16_t oper_mode = 0;
  uint16_t coex_mode = 0;
  bool unresponsive = false;
  NwpFault faults[static_cast<size_t>(NwpCommand::Count)];
};

NwpCore &nwp_core();

// Fills `out` with bytes from the host's random source.
void nwp_random_bytes(uint8_t *out, size_t length);

// The same, in the form mbedTLS takes a random generator (`context` unused).
int nwp_mbedtls_random(void *context, unsigned char *out, size_t length);
