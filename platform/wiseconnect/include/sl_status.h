// Result of every network-processor SDK call: 0 is success, anything else an
// error. The generic values are shared by all SDK families; the values at
// the end are the network processor's own answers.
#pragma once

#include <stdint.h>

typedef uint32_t sl_status_t;

#define SL_STATUS_OK ((sl_status_t)0x0000)
#define SL_STATUS_FAIL ((sl_status_t)0x0001)
#define SL_STATUS_IN_PROGRESS ((sl_status_t)0x0005)
#define SL_STATUS_TIMEOUT ((sl_status_t)0x0007)
#define SL_STATUS_NOT_SUPPORTED ((sl_status_t)0x000F)
#define SL_STATUS_NOT_INITIALIZED ((sl_status_t)0x0011)
#define SL_STATUS_ALREADY_INITIALIZED ((sl_status_t)0x0012)
#define SL_STATUS_WOULD_OVERFLOW ((sl_status_t)0x001D)
#define SL_STATUS_INVALID_PARAMETER ((sl_status_t)0x0021)
#define SL_STATUS_NULL_POINTER ((sl_status_t)0x0022)

// The TRNG has no fresh entropy for this draw yet; drawing again succeeds.
#define SL_STATUS_TRNG_DUPLICATE_ENTROPY ((sl_status_t)0x0B62)
// This network processor's crypto engine cannot wrap keys.
#define SL_STATUS_SI91X_KEY_WRAP_UNAVAILABLE ((sl_status_t)0x1CCA1)
