// Result codes of the core runtime's primitives and the wait-forever time-out.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  VunoStatusOk = 0,
  VunoStatusError = -1,
  VunoStatusErrorTimeout = -2,
  VunoStatusErrorResource = -3,
  VunoStatusErrorParameter = -4,
  VunoStatusErrorNoMemory = -5,
  VunoStatusErrorISR = -6,
} VunoStatus;

// Time-outs are kernel ticks of 1 ms; this one waits without limit.
#define VunoWaitForever 0xFFFFFFFFu

#ifdef __cplusplus
}
#endif
