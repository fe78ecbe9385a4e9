// The hardware random-number generator.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Turns the generator's clock on. Called once on "Init". Not thread-safe.
void vuno_hal_random_init(void);

// Fills `buf` with `len` random bytes, one generator word per 4 bytes. The
// generator is shared: the whole enable-read-disable sequence runs in a
// critical section, so concurrent callers never see it switched off under
// them. Thread-safe and interrupt-safe.
void vuno_hal_random_fill_buf(uint8_t *buf, size_t len);

#ifdef __cplusplus
}
#endif
