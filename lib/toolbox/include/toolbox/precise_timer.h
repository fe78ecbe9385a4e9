// A spin-wait timer on the CPU cycle counter, for waits shorter than a
// kernel tick (the serial driver's transmit drain). Needs the cycle counter
// to run, which the hardware layer starts early at boot.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
  uint32_t start;    // cycle counter at creation
  uint32_t timeout;  // time-out in CPU cycles
} PreciseTimer;

// Polled by `precise_timer_wait_for`; true ends the wait.
typedef bool (*PreciseTimerCondition)(void* context);

// A timer that expires `timeout_us` microseconds from now. The time-out in
// cycles must fit 32 bits: `timeout_us` of 0xFFFFFFFF / (cycles per
// microsecond) or more is fatal, and so is a cycle counter without a clock.
// Thread-safe and interrupt-safe.
PreciseTimer precise_timer_create(uint32_t timeout_us);

// Whether at least the time-out has passed since creation (in wrapping
// 32-bit cycle arithmetic). Thread-safe and interrupt-safe.
bool precise_timer_is_expired(PreciseTimer timer);

// Spins: calls `condition`(context), then tests expiry, until either is
// true. True only when the condition held in a round in which the timer had
// not expired (both in the same round gives false). A null condition is
// fatal. Thread-safe and interrupt-safe; may run with interrupts masked.
bool precise_timer_wait_for(PreciseTimer timer, PreciseTimerCondition condition, void* context);

#ifdef __cplusplus
}
#endif
