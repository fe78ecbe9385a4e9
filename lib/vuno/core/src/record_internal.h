// Test support of the record registry. Not part of the runtime's interface.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Releases the registry and every entry (no thread may wait on one), so
// that a test can end with the heap where it started.
void vuno_record_debug_deinit(void);
// Forgets the registry without releasing it, as a reset would, for a run
// that starts on a fresh heap after one that stopped with the registry in
// place (a fatal halt releases nothing).
void vuno_record_debug_reset(void);
// Opens minus closes of `name`; (size_t)-1 when it has no entry.
size_t vuno_record_debug_holders(const char *name);

#ifdef __cplusplus
}
#endif
