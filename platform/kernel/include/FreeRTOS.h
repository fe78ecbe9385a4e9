// The kernel's base header: types, result codes, configuration, the port's
// macros and the static control blocks. Include it before any other kernel
// header.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "FreeRTOSConfig.h"
#include "portmacro.h"

#ifdef __cplusplus
extern "C" {
#endif

#define pdFALSE ((BaseType_t)0)
#define pdTRUE ((BaseType_t)1)
#define pdPASS (pdTRUE)
#define pdFAIL (pdFALSE)
#define errQUEUE_EMPTY ((BaseType_t)0)
#define errQUEUE_FULL ((BaseType_t)0)
#define errCOULD_NOT_ALLOCATE_REQUIRED_MEMORY (-1)
#define errQUEUE_BLOCKED (-4)
#define errQUEUE_YIELD (-5)

#define pdMS_TO_TICKS(ms) ((TickType_t)(((TickType_t)(ms) * (TickType_t)configTICK_RATE_HZ) / (TickType_t)1000u))
#define pdTICKS_TO_MS(ticks) ((TickType_t)(((TickType_t)(ticks) * (TickType_t)1000u) / (TickType_t)configTICK_RATE_HZ))

typedef void (*TaskFunction_t)(void *);

// Kernel assertion. A failed assertion calls the installed assert hook (the
// core runtime installs its crash routine, which reports "FreeRTOS Assert");
// without a hook the device halts with the reason "FreeRTOS Assert".
void vPortAssertFailed(const char *file, int line);
#define configASSERT(x)                        \
  do {                                         \
    if (!(x)) vPortAssertFailed(__FILE__, __LINE__); \
  } while (0)

// Installs the routine a failed kernel assertion enters (null restores the
// default halt). The hook must not return.
// Thread-safe: set it once before the scheduler starts. Not for interrupts.
typedef void (*PortAssertHook_t)(const char *file, int line);
void vPortSetAssertHook(PortAssertHook_t hook);

// Heap interface the kernel's dynamic variants and firmware use; the core
// runtime's heap implements it.
void *pvPortMalloc(size_t size);
void vPortFree(void *pv);
size_t xPortGetFreeHeapSize(void);
size_t xPortGetMinimumEverFreeHeapSize(void);

// Static control blocks: storage handed to the xxxCreateStatic calls. Their
// contents are private to the kernel; each kernel source checks with a
// static assertion that its control block fits.
typedef struct xSTATIC_TASK {
  uint32_t opaque[34];  // 136 bytes, as on the chip
} StaticTask_t;

typedef struct xSTATIC_QUEUE {
  uint32_t opaque[24];
} StaticQueue_t;
typedef StaticQueue_t StaticSemaphore_t;

typedef struct xSTATIC_EVENT_GROUP {
  uint32_t opaque[12];
} StaticEventGroup_t;

typedef struct xSTATIC_STREAM_BUFFER {
  uint32_t opaque[16];
} StaticStreamBuffer_t;
typedef StaticStreamBuffer_t StaticMessageBuffer_t;

typedef struct xSTATIC_TIMER {
  uint32_t opaque[16];
} StaticTimer_t;

#ifdef __cplusplus
}
#endif
