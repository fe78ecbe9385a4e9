// The knob decoder: the quadrature encoder interface reporting each movement
// as signed 16-bit deltas.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  HalQeiStateIDLE = 0,
  HalQeiStateStart = 1,
  HalQeiStateRotation = 2,
  HalQeiStateStop = 3,  // never entered
} VunoHalQeiState;

// Called in interrupt context with the counts moved since the last report.
typedef void (*VunoHalQeiDeltaPosCallback)(int16_t delta, void *context);

typedef struct {
  uint8_t state;  // VunoHalQeiState
  uint32_t pos;   // the position count seen last (16-bit values)
  VunoHalQeiDeltaPosCallback delta_pos_callback;
  void *context;
} VunoHalQei;

extern VunoHalQei vuno_hal_qei;

// Knob pins, clock, counter set-up and the QEI interrupt in the registry.
// Once, from a thread. Not thread-safe, not interrupt-safe.
void vuno_hal_qei_init(void);

// Stores the delta callback (null crashes with "VunoHalQei callback pointer
// NULL"). Set it before turning the knob matters; not thread-safe,
// not interrupt-safe.
void vuno_hal_qei_set_delta_pos_callback(VunoHalQeiDeltaPosCallback callback, void *context);

#ifdef __cplusplus
}
#endif
