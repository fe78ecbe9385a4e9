// Start-up: the runtime's own start before the scheduler, the scheduler
// start, the firmware's start-up on "Init" (banner, boot mode, the services
// and start hooks of the two tables) and the thread scrubber.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vuno/thread.h"

#ifdef __cplusplus
extern "C" {
#endif

// A row of the service table.
typedef struct {
  VunoThreadCallback app;  // the service's body; never returns
  const char *name;        // thread name
  const char *appid;       // application id
  uint32_t stack_size;     // bytes
} TavorinInternalApplication;

// A row of the start-hook table.
typedef struct {
  void (*callback)(void);
  uint32_t stack_size;  // bytes
} TavorinInternalOnStartHook;

// The tables, in start order (firmware_applications.cpp).
extern const TavorinInternalApplication *const TAVORIN_SERVICES;
extern const size_t TAVORIN_SERVICES_COUNT;
extern const TavorinInternalOnStartHook *const TAVORIN_ON_SYSTEM_START;
extern const size_t TAVORIN_ON_SYSTEM_START_COUNT;

// Before the scheduler, not in an interrupt (fatal otherwise): kernel
// assertions become crashes, then the scrub queue, the log and the record
// registry. Not thread-safe.
void vuno_init(void);

// Starts the scheduler; returns only if the kernel fails. Fatal in an
// interrupt or once the scheduler runs. Not thread-safe.
void vuno_run(void);

// On "Init": the version banner, "Boot mode %d", the services and hooks of
// the tables, "Startup complete". Not thread-safe (once), not interrupt-safe.
void tavorin_init(void);
// The services, then the start hooks. Part of tavorin_init.
void tavorin_init_services(void);

// "Init"'s life after start-up: reclaims finished threads forever.
// Not interrupt-safe.
__attribute__((noreturn)) void vuno_background(void);

#ifdef __cplusplus
}
#endif
