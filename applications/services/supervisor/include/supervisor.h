// The supervisor: runs every health check once a second and stops the
// system when failures keep recurring, so that a device whose secure
// signing no longer works does not stay up half-broken. Each failing check
// counts one; more than 10 counts stop the system ("Error threshold
// exceeded"); 10 s without a failure clear the count.
//
// The service runs as "Supervisor" with its own event loop, once the
// network processor runs (it waits for the record "wifi").
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SUPERVISOR_POLL_MS 1000u
#define SUPERVISOR_COOLDOWN_MS 10000u
#define SUPERVISOR_ERROR_THRESHOLD 10u  // more than this stops the system

typedef struct {
  const char *name;
  bool (*handler)(void);  // true when healthy
} SupervisorPolledHealthCheck;

// The checks, in the order they run.
extern const SupervisorPolledHealthCheck supervisor_polled_health_checks[];
extern const uint32_t supervisor_polled_health_checks_count;

// The service body for the service table; never returns. NOT
// interrupt-safe.
int32_t supervisor_srv(void *arg);

#ifdef __cplusplus
}
#endif
