// Records: the registry through which services find each other by name.
//
// A service publishes its object with vuno_record_create; any thread gets
// it with vuno_record_open, which waits without limit until the name has
// been created. Records are never destroyed. The registry's one mutex is
// held only for look-ups and updates, never while waiting.
//
// Every call but init: thread-safe; NOT interrupt-safe (the registry lock
// cannot be taken in an interrupt). A null name, or any call before
// vuno_record_init, is fatal.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Creates the registry. Once, during start-up, before any thread runs.
// Not thread-safe.
void vuno_record_init(void);

// Publishes `data` under `name`; a second create of a name is fatal.
void vuno_record_create(const char *name, void *data);
// The data published under `name`, waiting until it exists.
void *vuno_record_open(const char *name);
// Gives back one open; a name that has no entry is fatal.
void vuno_record_close(const char *name);

#ifdef __cplusplus
}
#endif
